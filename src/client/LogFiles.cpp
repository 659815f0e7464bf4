#include "client/LogFiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "text/AnsiCollation.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/CodePage.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"
#include "text/Zelk_Functions.h"

namespace fs = std::filesystem;

namespace {

/// Upper-case of every byte, for all letters of the code page.
const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      t[static_cast<size_t>(b)] = static_cast<unsigned char>(UpperCaseAnsi(std::string_view(&c, 1))[0]);
    }
    return t;
  }();
  return table;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

/// Length of the entity at text[pos] ("&name;" or "&#123;"), 0 when none.
size_t EntityLength(std::string_view text, size_t pos) {
  size_t i = pos + 1;
  while (i < text.size() && i - pos <= 10 && (IsAsciiAlnum(text[i]) || text[i] == '#')) ++i;
  return (i > pos + 1 && i < text.size() && text[i] == ';') ? i + 1 - pos : 0;
}

/// The lower-case name of the tag text[open..close] ("/b" for "</B>").
std::string TagName(std::string_view text, size_t open, size_t close) {
  std::string name;
  size_t i = open + 1;
  if (i < close && text[i] == '/') name += text[i++];
  while (i < close && IsAsciiLetter(text[i])) name += static_cast<char>(text[i++] | 0x20);
  return name;
}

/// Where the shown text starts: after the BODY tag when there is one.
size_t BodyStart(std::string_view html) {
  for (size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
    if (i + 5 <= html.size() && SameTextAscii(html.substr(i, 5), "<body") &&
        (i + 5 == html.size() || !IsAsciiAlnum(html[i + 5]))) {
      size_t close = html.find('>', i);
      return close == std::string_view::npos ? html.size() : close + 1;
    }
  }
  return 0;
}

/// Calls found(position, runStart, runEnd) for every occurrence of word in
/// the shown text of html, left to right, never overlapping; stops when
/// found returns false.
template <typename Found>
void ForEachOccurrence(std::string_view html, std::string_view word, Found found) {
  if (word.empty() || html.size() < word.size()) return;
  const auto& fold = FoldTable();
  std::string needle;
  needle.reserve(word.size());
  for (char c : word) needle += static_cast<char>(fold[static_cast<unsigned char>(c)]);
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const size_t n = needle.size();
  const char* data = html.data();
  const size_t size = html.size();

  std::string skipUntil;  // the closing tag of a STYLE, SCRIPT or TITLE element
  size_t i = BodyStart(html);
  while (i < size) {
    if (data[i] == '<') {
      const void* gt = std::memchr(data + i, '>', size - i);
      if (!gt) return;  // an unterminated tag shows nothing
      size_t close = static_cast<size_t>(static_cast<const char*>(gt) - data);
      std::string name = TagName(html, i, close);
      if (!skipUntil.empty()) {
        if (name == skipUntil) skipUntil.clear();
      } else if (name == "style" || name == "script" || name == "title") {
        skipUntil = "/" + name;
      }
      i = close + 1;
      continue;
    }
    const void* lt = std::memchr(data + i, '<', size - i);
    size_t runEnd = lt ? static_cast<size_t>(static_cast<const char*>(lt) - data) : size;
    if (skipUntil.empty()) {
      // A match never covers an "&": entities are one shown character each.
      size_t seg = i;
      while (seg < runEnd) {
        const void* amp = std::memchr(data + seg, '&', runEnd - seg);
        size_t segEnd = amp ? static_cast<size_t>(static_cast<const char*>(amp) - data) : runEnd;
        for (size_t p = seg; p + n <= segEnd;) {
          if (fold[static_cast<unsigned char>(data[p])] == first) {
            size_t k = 1;
            while (k < n &&
                   fold[static_cast<unsigned char>(data[p + k])] == static_cast<unsigned char>(needle[k]))
              ++k;
            if (k == n) {
              if (!found(p, i, runEnd)) return;
              p += n;
              continue;
            }
          }
          ++p;
        }
        if (segEnd >= runEnd) break;
        size_t entity = EntityLength(html, segEnd);
        seg = segEnd + (entity ? entity : 1);
      }
    }
    i = runEnd;
  }
}

}  // namespace

std::string LogFileDate(const TLocalTime& day) {
  char date[32];
  std::snprintf(date, sizeof date, "_%04d-%02d-%02d", day.Year, day.Month, day.Day);
  return date;
}

std::string LogFileSubject(std::string_view name) {
  std::string subject = AnsiToUTF8(SafeFileName(name));
  if (subject.size() <= kMaxLogSubjectBytes) return subject;
  // Too long for a file name (255 bytes with the date): the name is cut
  // and a hash of the whole of it keeps two long nicks with the same
  // beginning in files of their own.
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char tail[16];
  std::snprintf(tail, sizeof tail, "~%08x", hash);
  size_t cut = kMaxLogSubjectBytes - std::strlen(tail);
  // Never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80) --cut;
  return subject.substr(0, cut) + tail;
}

std::string LogFilePath(const std::string& folder, std::string_view name, const TLocalTime& day) {
  return folder + LogFileSubject(name) + LogFileDate(day) + ".html";
}

std::string ReadableFileName(std::string_view onDisk) {
  if (onDisk.empty()) return {};
  std::u16string wide = UTF8ToWide(onDisk);
  // The converter answers ill-formed UTF-8 with nothing at all.
  if (wide.empty()) return std::string(onDisk);
  return WideToAnsi(wide);
}

std::vector<TLogFileEntry> ListLogFiles(const std::string& folder) {
  std::vector<TLogFileEntry> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code statEc;
    if (!it->is_regular_file(statEc)) continue;
    TLogFileEntry e;
    e.FileName = it->path().filename().string();
    e.DisplayName = ReadableFileName(e.FileName);
    uint64_t size = it->file_size(statEc);
    e.Size = statEc ? 0 : size;
    // "<subject>_yyyy-mm-dd.html"
    const std::string& d = e.DisplayName;
    constexpr size_t kTail = 16;  // "_yyyy-mm-dd.html"
    bool dated = d.size() > kTail && SameTextAscii(std::string_view(d).substr(d.size() - 5), ".html") &&
                 d[d.size() - kTail] == '_' && d[d.size() - 11] == '-' && d[d.size() - 8] == '-';
    for (size_t k : {15, 14, 13, 12, 10, 9, 7, 6}) {
      char c = dated ? d[d.size() - k] : '0';
      if (c < '0' || c > '9') dated = false;
    }
    if (dated) {
      e.Subject = d.substr(0, d.size() - kTail);
      e.Date = d.substr(d.size() - 15, 10);
    } else {
      e.Subject = d;
    }
    files.push_back(std::move(e));
  }
  std::sort(files.begin(), files.end(), [](const TLogFileEntry& a, const TLogFileEntry& b) {
    int c = CompareTextAnsi(a.DisplayName, b.DisplayName);
    return c != 0 ? c < 0 : a.FileName < b.FileName;
  });
  return files;
}

bool ReadLogFile(const std::string& path, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  uint64_t size = fs::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<size_t>(std::min<uint64_t>(size, maxBytes)));
  char buffer[64 * 1024];
  while (bytes.size() < maxBytes && in) {
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, maxBytes - bytes.size())));
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
  }
  return !in.bad();
}

bool ReadLogRange(const std::string& path, uint64_t begin, uint64_t end, TLogRange& range) {
  range = TLogRange{};
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  range.FileSize = static_cast<uint64_t>(size);
  end = std::min(end, range.FileSize);
  begin = std::min(begin, end);
  // One line more on each side than asked for, to find where lines start.
  const uint64_t from = begin > 0 ? begin - 1 : 0;
  std::string bytes(static_cast<size_t>(end - from), '\0');
  in.seekg(static_cast<std::streamoff>(from));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (in.bad()) return false;
  size_t first = 0;
  if (begin > 0) {
    // Where a line starts: just after a line feed (the byte before begin
    // is read too, so a begin already at a line start stays).
    size_t lf = bytes.find('\n');
    // A line longer than the whole part is cut rather than skipped, or the
    // part would show nothing at all.
    first = lf == std::string::npos || lf + 1 >= bytes.size() ? 1 : lf + 1;
    if (first > bytes.size()) first = bytes.size();
  }
  size_t last = bytes.size();
  if (from + last < range.FileSize) {
    size_t lf = bytes.rfind('\n');
    if (lf != std::string::npos && lf + 1 > first) last = lf + 1;
  }
  if (last < first) last = first;
  range.Begin = from + first;
  range.End = from + last;
  range.Bytes = bytes.substr(first, last - first);
  return true;
}

std::string LogDocumentHtml(std::string_view raw) {
  std::string out = PageTemplate();
  out.reserve(out.size() + raw.size() + raw.size() / 8);
  size_t pos = 0;
  // A log starts with its own head (the page template it was written with);
  // what the viewer shows starts after its BODY tag.
  const size_t headEnd = std::min<size_t>(raw.size(), 8192);
  for (size_t i = 0; i + 5 <= headEnd; ++i) {
    if (raw[i] == '<' && SameTextAscii(raw.substr(i + 1, 4), "body")) {
      size_t close = raw.find('>', i);
      if (close != std::string_view::npos) pos = close + 1;
      break;
    }
  }
  while (pos < raw.size()) {
    size_t lf = raw.find('\n', pos);
    size_t next = lf == std::string_view::npos ? raw.size() : lf + 1;
    std::string_view line = raw.substr(pos, next - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) {
      out += CloseOpenTags(SanitizeChatHtml(line));
      out += "\r\n";
    }
    pos = next;
  }
  return out;
}

std::string HighlightWord(std::string_view html, std::string_view word, int* hits) {
  std::string out;
  int count = 0;
  size_t copied = 0;
  ForEachOccurrence(html, word, [&](size_t pos, size_t, size_t) {
    if (count == 0) out.reserve(html.size() + 64);
    out.append(html.substr(copied, pos - copied));
    out += kHighlightOpen;
    out.append(html.substr(pos, word.size()));
    out += "</span>";
    copied = pos + word.size();
    ++count;
    return true;
  });
  if (hits) *hits = count;
  if (count == 0) return std::string(html);
  out.append(html.substr(copied));
  return out;
}

int CountWord(std::string_view html, std::string_view word) {
  int count = 0;
  ForEachOccurrence(html, word, [&](size_t, size_t, size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string WordExcerpt(std::string_view html, std::string_view word, size_t width) {
  std::string excerpt;
  ForEachOccurrence(html, word, [&](size_t pos, size_t runStart, size_t runEnd) {
    size_t half = width > word.size() ? (width - word.size()) / 2 : 0;
    size_t from = pos - runStart > half ? pos - half : runStart;
    size_t to = std::min(runEnd, pos + word.size() + half);
    std::string piece(html.substr(from, to - from));
    for (char& c : piece) {
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    // StripTags reads from the end of a tag; the run holds no tag, and its
    // entities come out decoded.
    excerpt = (from > runStart ? "..." : "") + Trim(StripTags(">" + piece)) + (to < runEnd ? "..." : "");
    return false;
  });
  return excerpt;
}
