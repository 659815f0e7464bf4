/*
 * Keeps per-user settings in one REGEDIT4-style text file and serves them through registry-like
 * keys. ParseRegFile turns file text into a TRegData of keys and values, each indexed by a
 * case-folded name, and FormatRegFile turns it back into text. NormalizeKeyPath gives every path
 * one stored form before any lookup. TRegistry loads the file when constructed; each write through
 * a TRegistryKey is applied to data_ at once and also queued in pending_. Before keys are opened
 * and before a flush, a file changed on disk is reloaded and pending_ replayed on top, and
 * WriteFile replaces the file through a synced temporary and clears pending_ only on success.
 */
#include "platform/Registry.h"
#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "text/TextFunctions.h"

namespace {

// Far more than any settings file; a bigger file is read only up to here.
constexpr size_t kMaxFileSize = 64u << 20;
// Limit on each backslash-separated part of a key path, checked in NormalizeKeyPath; the whole
// path has no limit of its own.
constexpr size_t kMaxKeyNameLength = 255;
// Must be the first non-blank line for HeaderFound to be set, and is the first line FormatRegFile
// writes.
constexpr std::string_view kHeader = "REGEDIT4";
// Only its text without the trailing backslash is used: NormalizeKeyPath compares a leading path
// part with it to drop the hive name.
constexpr std::string_view kHivePrefix = "HKEY_CURRENT_USER\\";

// Registry names compare like the Windows registry: without regard to case,
// for every letter of the code page.
std::string Fold(std::string_view name) { return UpperCaseAnsi(name); }

// Bytes are tested as unsigned, so bytes 0x80 and up, such as code-page letters, never count. A
// name with such a byte cannot be written, and a string value with one is written as hex(1).
bool HasControlByte(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20) return true;
  return false;
}

// Only space and tab are blanks; a trailing CR is removed by the line splitter in ParseRegFile,
// not here.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Callers use -1 both to stop scanning a run of digits and to reject a character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Used for the "dword:" and "hex(1):" type tags, which are matched through SameTextAscii.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// Quoted text starting at s[pos] == '"'; only \\ and \" are escapes. On
// success pos is just past the closing quote.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      if (pos >= s.size()) return false;
      char e = s[pos++];
      // Any other escape, such as a backslash before n, fails the whole line instead of being kept
      // as written.
      if (e != '\\' && e != '"') return false;
      out.push_back(e);
    } else {
      out.push_back(c);
    }
  }
  // Text ending before the closing quote is a failure.
  return false;
}

bool ParseDword(std::string_view s, int32_t& out) {
  // At most eight digits, so v cannot overflow 32 bits; "ffffffff" gives 0xffffffff, which the
  // cast turns into -1.
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  out = static_cast<int32_t>(v);
  return true;
}

// Reads a comma-separated list of one- or two-digit hex bytes with optional blanks; "41, 42,0"
// gives 0x41 0x42 0x00. An empty list yields no bytes, while a trailing comma or an empty item
// fails.
bool ParseHexBytes(std::string_view s, std::string& out) {
  out.clear();
  s = TrimBlanks(s);
  if (s.empty()) return true;
  size_t pos = 0;
  while (true) {
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    size_t start = pos;
    while (pos < s.size() && HexDigit(s[pos]) >= 0) ++pos;
    size_t len = pos - start;
    // A run of three digits such as "123" is rejected, not split into two bytes.
    if (len < 1 || len > 2) return false;
    int v = HexDigit(s[start]);
    if (len == 2) v = v * 16 + HexDigit(s[start + 1]);
    out.push_back(static_cast<char>(v));
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    if (pos == s.size()) return true;
    if (s[pos] != ',') return false;
    ++pos;
  }
}

// One value line; false when it cannot be read.
bool ParseValueLine(std::string_view line, TRegValue& value) {
  size_t pos = 0;
  // The caller has already checked that the line starts with a quote; the quoted part becomes the
  // value name.
  if (!ParseQuoted(line, pos, value.Name)) return false;
  // A name with control bytes has no written form, so it is refused on reading just as on writing.
  if (HasControlByte(value.Name)) return false;
  std::string_view rest = TrimBlanks(line.substr(pos));
  if (rest.empty() || rest.front() != '=') return false;
  rest = TrimBlanks(rest.substr(1));
  if (!rest.empty() && rest.front() == '"') {
    size_t p = 0;
    if (!ParseQuoted(rest, p, value.Text)) return false;
    // Anything but blanks after the closing quote makes the line bad.
    if (!TrimBlanks(rest.substr(p)).empty()) return false;
    value.Type = TRegDataType::String;
    return true;
  }
  if (StartsWithNoCase(rest, "dword:")) {
    value.Type = TRegDataType::Integer;
    // 6 skips "dword:"; ParseDword accepts no blank after the colon.
    return ParseDword(rest.substr(6), value.Number);
  }
  if (StartsWithNoCase(rest, "hex(1):")) {
    // 7 is the length of "hex(1):".
    if (!ParseHexBytes(rest.substr(7), value.Text)) return false;
    // The terminator that regedit puts after every REG_SZ.
    if (!value.Text.empty() && value.Text.back() == '\0') value.Text.pop_back();
    value.Type = TRegDataType::String;
    return true;
  }
  // Any other type tag, such as plain "hex:", is not read and the line counts as bad.
  return false;
}

// Inverse of ParseQuoted: only backslash and quote get a backslash before them.
void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// Writes the text plus one 00 terminator as hex(1) bytes; a 3-byte text gives "41,42,43,00". The
// column is measured from the last newline already in out, so the value name written before the
// tag counts toward the line width.
void AppendHexString(std::string& out, std::string_view text) {
  static const char* digits = "0123456789abcdef";
  size_t lineStart = out.rfind('\n');
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  out += "hex(1):";
  size_t column = out.size() - lineStart;
  size_t count = text.size() + 1;
  for (size_t i = 0; i < count; ++i) {
    unsigned char b = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    bool last = i + 1 == count;
    // Each byte takes three columns for "xx,"; the last takes two because no comma follows it.
    size_t width = last ? 2 : 3;
    // regedit keeps lines within 80 columns, the ",\" included.
    if (column + width > 77) {
      // The wrap follows the comma just written, so the line ends in ",\" and the next starts with
      // two blanks; the parser drops the backslash and trims the blanks when it joins the lines.
      out += "\\\r\n  ";
      column = 2;
    }
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
    if (!last) out.push_back(',');
    column += width;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

const TRegValue* TRegKeyData::Find(std::string_view name) const {
  // Lookup goes through the folded name, so "Port" and "PORT" find the same value.
  auto it = Index.find(Fold(name));
  return it == Index.end() ? nullptr : &Values[it->second];
}

void TRegKeyData::Set(const TRegValue& value) {
  // emplace leaves an existing entry alone, so a repeated name keeps its first position in Values
  // while the whole value, name spelling included, is replaced.
  auto [it, inserted] = Index.emplace(Fold(value.Name), Values.size());
  if (inserted)
    Values.push_back(value);
  else
    Values[it->second] = value;
}

const TRegKeyData* TRegData::Find(std::string_view path) const {
  auto it = index_.find(Fold(path));
  return it == index_.end() ? nullptr : &keys_[it->second];
}

TRegKeyData& TRegData::Create(std::string_view path) {
  // Same scheme as TRegKeyData::Set, except that an existing key keeps the Path spelling it was
  // first created with.
  auto [it, inserted] = index_.emplace(Fold(path), keys_.size());
  if (inserted) {
    keys_.emplace_back();
    // keys_ may reallocate when a key is added, so pointers and references from earlier Find or
    // Create calls can no longer be used after that.
    keys_.back().Path = std::string(path);
  }
  return keys_[it->second];
}

// Order matters: keys and values must match position by position, and paths and names are compared
// exactly, not folded. Text counts only for strings and Number only for integers.
bool TRegData::operator==(const TRegData& other) const {
  if (keys_.size() != other.keys_.size()) return false;
  for (size_t i = 0; i < keys_.size(); ++i) {
    const TRegKeyData& a = keys_[i];
    const TRegKeyData& b = other.keys_[i];
    if (a.Path != b.Path || a.Values.size() != b.Values.size()) return false;
    for (size_t j = 0; j < a.Values.size(); ++j) {
      const TRegValue& x = a.Values[j];
      const TRegValue& y = b.Values[j];
      if (x.Name != y.Name || x.Type != y.Type) return false;
      if (x.Type == TRegDataType::String && x.Text != y.Text) return false;
      if (x.Type == TRegDataType::Integer && x.Number != y.Number) return false;
    }
  }
  return true;
}

std::string NormalizeKeyPath(std::string_view path) {
  if (HasControlByte(path)) throw ERegistryError("Invalid registry key name");
  std::string out;
  size_t pos = 0;
  // The "<=" gives the text after the last backslash its own pass; pos then lies past the end and
  // stops the loop.
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    // The limit is checked for every part, empty parts and the hive name included.
    if (part.size() > kMaxKeyNameLength) throw ERegistryError("Registry key name too long");
    // The hive is implied; a path may name it, as regedit's sections do.
    bool hive = out.empty() && SameTextAscii(part, kHivePrefix.substr(0, kHivePrefix.size() - 1));
    if (!part.empty() && !hive) {
      if (!out.empty()) out.push_back('\\');
      out.append(part);
    }
    pos = end + 1;
  }
  // A path made only of separators, or only of the hive name, ends here.
  if (out.empty()) throw ERegistryError("Empty registry key name");
  // "[-path]" is regedit's way of deleting a key, so no stored path can start
  // with a minus sign.
  if (out.front() == '-') throw ERegistryError("Invalid registry key name");
  return out;
}

// Scans the text once with a single cursor; an unreadable line is counted and skipped instead of
// ending the parse, and current is the key that following value lines belong to.
TRegParseResult ParseRegFile(std::string_view text) {
  TRegParseResult result;
  TRegKeyData* current = nullptr;
  bool firstContent = true;
  size_t lineNo = 0;
  size_t pos = 0;

  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    // Dropping the CR lets CR LF and LF files parse alike.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // After a last line with no newline, pos lands one past the end, which the check above treats
    // as the end of the text.
    pos = end + 1;
    ++lineNo;
    return true;
  };
  auto bad = [&](size_t at) {
    ++result.BadLines;
    // lineNo is 1-based, so 0 can mean that no bad line has been seen.
    if (result.FirstBadLine == 0) result.FirstBadLine = at;
  };

  std::string_view raw;
  std::string joined;
  while (nextLine(raw)) {
    // Saved before a continuation run advances lineNo, so a bad joined value is reported at its
    // first line.
    size_t startLine = lineNo;
    std::string_view line = TrimBlanks(raw);
    if (line.empty()) continue;
    // The header is looked for only on the first non-blank line; any other first line counts as
    // bad and then falls through to the normal checks below.
    if (firstContent) {
      firstContent = false;
      if (line == kHeader) {
        result.HeaderFound = true;
        continue;
      }
      bad(startLine);
    }
    // Comment lines are skipped anywhere in the file.
    if (line.front() == ';') continue;
    if (line.front() == '[') {
      // Cleared first, so values after a rejected section count as bad instead of landing in the
      // previous key.
      current = nullptr;
      // Rejects a section without a closing bracket, an empty "[]" and a "[-path]" deletion line.
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
        bad(startLine);
        continue;
      }
      std::string_view path = line.substr(1, line.size() - 2);
      try {
        // A repeated section reopens the existing key, so the values of both sections end up in
        // one key.
        current = &result.Data.Create(NormalizeKeyPath(path));
      } catch (const ERegistryError&) {
        bad(startLine);
      }
      continue;
    }
    // Continuation lines of a wrapped hex list.
    if (line.back() == '\\' && line.front() == '"') {
      joined.assign(line.substr(0, line.size() - 1));
      std::string_view more;
      while (nextLine(more)) {
        more = TrimBlanks(more);
        if (!more.empty() && more.back() == '\\') {
          joined.append(more.substr(0, more.size() - 1));
        } else {
          joined.append(more);
          break;
        }
      }
      // joined is declared outside the loop so that line can view it until ParseValueLine has
      // finished.
      line = joined;
    }
    TRegValue value;
    // Values before any valid section, lines that are not values, and values that cannot be read
    // all count as bad.
    if (current == nullptr || line.front() != '"' || !ParseValueLine(line, value)) {
      bad(startLine);
      continue;
    }
    // A name repeated in the file overwrites the earlier value in place.
    current->Set(value);
  }
  return result;
}

// Writes keys and values in their stored order, with CR LF line ends and a blank line before each
// section, in the form ParseRegFile reads.
std::string FormatRegFile(const TRegData& data) {
  std::string out(kHeader);
  out += "\r\n";
  for (const TRegKeyData& key : data.Keys()) {
    out += "\r\n[";
    out += key.Path;
    out += "]\r\n";
    for (const TRegValue& v : key.Values) {
      AppendQuoted(out, v.Name);
      out.push_back('=');
      if (v.Type == TRegDataType::Integer) {
        char buf[16];
        // The cast prints a negative number as its 32-bit pattern, so -1 becomes dword:ffffffff;
        // the 14 characters and the NUL fit in 16 bytes.
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<uint32_t>(v.Number));
        out += buf;
      } else if (HasControlByte(v.Text)) {
        AppendHexString(out, v.Text);
      } else {
        AppendQuoted(out, v.Text);
      }
      out += "\r\n";
    }
  }
  return out;
}

// ---------------------------------------------------------------------------

TRegistryKey::TRegistryKey(TRegistryKey&& other) noexcept
    : registry_(other.registry_), path_(std::move(other.path_)) {
  // The moved-from key has no registry, so its destructor's Close does nothing.
  other.registry_ = nullptr;
}

TRegistryKey::~TRegistryKey() {
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; a failed write stays pending and the
    // registry's own flush tries again.
    ContainedFailure("TRegistryKey::~TRegistryKey");
  }
}

bool TRegistryKey::Close() {
  // A second Close finds no registry and returns true.
  if (registry_ == nullptr) return true;
  TRegistry* r = registry_;
  // Cleared before Flush, so the key counts as closed even when the write fails; the changes stay
  // pending in the registry, not in the key.
  registry_ = nullptr;
  // Flush writes every pending change of the registry, not only the ones made through this key.
  return r->Flush();
}

bool TRegistryKey::ValueExists(std::string_view name) const {
  return GetDataType(name) != TRegDataType::None;
}

TRegDataType TRegistryKey::GetDataType(std::string_view name) const {
  // Reads use data_ as it is without reloading the file; data_ already holds this process's
  // unsaved writes.
  const TRegKeyData* key = registry_->data_.Find(path_);
  const TRegValue* v = key ? key->Find(name) : nullptr;
  return v ? v->Type : TRegDataType::None;
}

std::string TRegistryKey::ReadString(std::string_view name) const {
  const TRegKeyData* key = registry_->data_.Find(path_);
  const TRegValue* v = key ? key->Find(name) : nullptr;
  // An absent value and a value of the other type raise the same error.
  if (v == nullptr || v->Type != TRegDataType::String)
    throw ERegistryError("Invalid data type for '" + std::string(name) + "'");
  return v->Text;
}

int32_t TRegistryKey::ReadInteger(std::string_view name) const {
  const TRegKeyData* key = registry_->data_.Find(path_);
  const TRegValue* v = key ? key->Find(name) : nullptr;
  if (v == nullptr || v->Type != TRegDataType::Integer)
    throw ERegistryError("Invalid data type for '" + std::string(name) + "'");
  return v->Number;
}

// Any nonzero number is true; a string value throws, as in ReadInteger.
bool TRegistryKey::ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

void TRegistryKey::WriteString(std::string_view name, std::string_view value) {
  // The name is checked because it could not be written to the file; the value text may hold any
  // byte.
  if (HasControlByte(name)) throw ERegistryError("Invalid registry value name");
  TRegistry::TPending p;
  p.Path = path_;
  p.HasValue = true;
  p.Value.Name = std::string(name);
  p.Value.Type = TRegDataType::String;
  p.Value.Text = std::string(value);
  // Record applies the change to data_ at once and queues it, so a read right after sees the new
  // value before any file write.
  registry_->Record(std::move(p));
}

void TRegistryKey::WriteInteger(std::string_view name, int32_t value) {
  if (HasControlByte(name)) throw ERegistryError("Invalid registry value name");
  TRegistry::TPending p;
  p.Path = path_;
  p.HasValue = true;
  p.Value.Name = std::string(name);
  p.Value.Type = TRegDataType::Integer;
  p.Value.Number = value;
  registry_->Record(std::move(p));
}

void TRegistryKey::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

// ---------------------------------------------------------------------------

TRegistry::TRegistry(std::string fileName, TProblemHandler onProblem)
    : fileName_(std::move(fileName)), onProblem_(std::move(onProblem)) {
  // Runs after every member is set, so a problem found while loading can already reach onProblem_.
  LoadFromDisk();
}

TRegistry::~TRegistry() {
  try {
    Flush();
  } catch (...) {
    ContainedFailure("TRegistry::~TRegistry");  // a destructor must not throw
  }
}

void TRegistry::Report(const std::string& message) {
  // With no handler, problems go unreported.
  if (!onProblem_) return;
  try {
    onProblem_(message);
  } catch (...) {
    // The reporter's own failure must not disturb the store.
    ContainedFailure("TRegistry::Report");
  }
}

// A file that cannot be stat'ed gives a stamp with Exists false, equal to the stamp left by a load
// that found no file.
TRegistry::TFileStamp TRegistry::StampOfFile() const {
  TFileStamp s;
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Dev = st.st_dev;
  s.Ino = st.st_ino;
  s.Size = static_cast<uint64_t>(st.st_size);
  // The time is kept in nanoseconds, so two writes within one second still give different stamps.
  s.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Always starts from empty data: the file's values first, then every pending change replayed over
// them, so this process's unsaved writes win over the file.
void TRegistry::LoadFromDisk() {
  data_ = TRegData();
  stamp_ = TFileStamp();
  // Set again below when this file must be kept as .bad before it is replaced.
  keepBadFile_ = false;
  // O_NONBLOCK: a FIFO (or device) in place of the settings file must not
  // hold up the start; only a regular file is read.
  int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  std::string problem;
  if (fd < 0) {
    // A missing file is a normal first run: empty data, nothing reported.
    if (errno != ENOENT) {
      problem = "The settings file \"" + fileName_ + "\" cannot be read (" + std::strerror(errno) +
                "); the defaults are used, and the file will be kept as \"" + fileName_ +
                ".bad\" when the settings are next saved.";
      keepBadFile_ = true;
    }
  } else {
    struct stat st {};
    std::string text;
    bool tooBig = false;
    if (::fstat(fd, &st) == 0) {
      stamp_.Exists = true;
      stamp_.Dev = st.st_dev;
      stamp_.Ino = st.st_ino;
      stamp_.Size = static_cast<uint64_t>(st.st_size);
      stamp_.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    // A FIFO, directory or device counts as unreadable; if fstat failed, st stays zeroed and fails
    // this test too.
    bool readFailed = !S_ISREG(st.st_mode);
    char buf[65536];
    while (!readFailed) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readFailed = true;
      if (n <= 0) break;
      // Bounds text at kMaxFileSize (64 MiB); with 100 bytes of room left, a 65536-byte read adds
      // only those 100 bytes and ends the loop.
      size_t room = kMaxFileSize - text.size();
      if (static_cast<size_t>(n) > room) {
        text.append(buf, room);
        tooBig = true;
        break;
      }
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (tooBig) {
      // Drop the cut-off last line.
      size_t nl = text.rfind('\n');
      // With no newline at all, nothing of the text is kept.
      text.resize(nl == std::string::npos ? 0 : nl + 1);
    }
    if (readFailed) {
      problem = std::string("The settings file \"") + fileName_ + "\" " +
                (S_ISREG(st.st_mode) ? "cannot be read" : "is not a regular file") +
                "; the defaults are used, and the file will be kept as \"" + fileName_ +
                ".bad\" when the settings are next saved.";
      keepBadFile_ = true;
      // Nothing that was read is used once the read has failed.
      text.clear();
    }
    TRegParseResult parsed = ParseRegFile(text);
    data_ = std::move(parsed.Data);
    // Text of blanks and empty lines without a header is an empty file, not a bad one.
    bool headerMissing = !parsed.HeaderFound && !TrimBlanks(text).empty();
    // A read failure already has its own message; otherwise any bad line, a missing header or a
    // cut-off file marks the file to be kept as .bad.
    if (!readFailed && (parsed.BadLines > 0 || headerMissing || tooBig)) {
      keepBadFile_ = true;
      problem = "The settings file \"" + fileName_ + "\" has " + std::to_string(parsed.BadLines) +
                " unreadable line(s)";
      if (parsed.FirstBadLine) problem += " (the first is line " + std::to_string(parsed.FirstBadLine) + ")";
      if (tooBig) problem += " and is too large";
      problem += "; the readable values are used, and the file will be kept as \"" + fileName_ +
                 ".bad\" when the settings are next saved.";
    }
  }
  // Pending changes survive every reload; Apply creates their keys again even when the file no
  // longer has them.
  for (const TPending& p : pending_) Apply(p);
  // badReported_ is never reset, so only the first load problem in the registry's life is
  // reported, across reloads too.
  if (!problem.empty() && !badReported_) {
    badReported_ = true;
    Report(problem);
  }
}

void TRegistry::ReloadIfChanged() {
  // A change of device, inode, size or mtime, or the file appearing or vanishing, triggers a full
  // reload; an equal stamp skips the read.
  if (StampOfFile() != stamp_) LoadFromDisk();
}

void TRegistry::Apply(const TPending& change) {
  // Create adds the key even for a change with no value, which is how OpenKey records a new empty
  // key.
  TRegKeyData& key = data_.Create(change.Path);
  if (change.HasValue) key.Set(change.Value);
}

void TRegistry::Record(TPending change) {
  Apply(change);
  pending_.push_back(std::move(change));
}

TRegistryKey TRegistry::OpenKey(std::string_view path) {
  // Normalizing first makes an invalid path throw before any reload or change.
  std::string normalized = NormalizeKeyPath(path);
  ReloadIfChanged();
  // An existing key keeps its stored spelling and records nothing, so opening it alone causes no
  // file write.
  if (const TRegKeyData* existing = data_.Find(normalized)) return TRegistryKey(this, existing->Path);
  TPending p;
  p.Path = normalized;
  // A new key is queued as pending, so closing it writes the file with the new empty section.
  Record(std::move(p));
  return TRegistryKey(this, normalized);
}

bool TRegistry::KeyExists(std::string_view path) {
  std::string normalized;
  try {
    // A path that cannot be stored cannot exist, so the answer is false instead of an exception.
    normalized = NormalizeKeyPath(path);
  } catch (const ERegistryError&) {
    return false;
  }
  ReloadIfChanged();
  return data_.Find(normalized) != nullptr;
}

bool TRegistry::Flush() {
  // With nothing pending there is no file access at all, not even a stamp check.
  if (pending_.empty()) return true;
  // Reloading first merges another process's changes, so the rewrite does not drop them.
  ReloadIfChanged();
  return WriteFile();
}

namespace {

// Loops because write may accept fewer bytes than asked; a zero return counts as failure so the
// loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Fallback for when a hard link cannot be made; any leftover file at the target is overwritten.
bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

// Writes all of data_ to a temporary file beside the target, makes it private, syncs it and
// renames it over the file. On failure the temporary is removed and pending_ is kept, and only the
// first failure in a row is reported.
bool TRegistry::WriteFile() {
  std::string failure;
  std::filesystem::path target(fileName_);
  std::filesystem::path dir = target.parent_path();
  // A bare file name lives in the current directory, which then also holds the temporary and gets
  // the directory sync.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  // ec is not checked; a missing folder surfaces as the mkstemp failure below.
  CreatePrivateFolders(dir, ec);

  std::string text = FormatRegFile(data_);
  // mkstemp replaces the six X's in place, which is why the string's own buffer is passed.
  std::string tmp = fileName_ + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    failure = std::strerror(errno);
  } else {
    struct stat st {};
    // The fstat after fsync gives the stamp of the file that becomes fileName_, since rename keeps
    // the inode and mtime.
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    if (!ok) failure = std::strerror(errno ? errno : EIO);
    // close can report a delayed write error, so its result is checked as well.
    if (::close(fd) != 0 && ok) {
      ok = false;
      failure = std::strerror(errno);
    }
    if (ok && BeforeRename && !BeforeRename()) {
      ok = false;
      failure = "interrupted before replacing the old file";
    }
    // The old file is kept only when one exists on disk; a hard link avoids copying, and a copy is
    // the fallback.
    if (ok && keepBadFile_ && stamp_.Exists) {
      std::string bad = fileName_ + ".bad";
      ::unlink(bad.c_str());
      if (::link(fileName_.c_str(), bad.c_str()) != 0 && !CopyFile(fileName_, bad)) {
        ok = false;
        failure = "the unreadable file could not be kept as \"" + bad + "\"";
      }
    }
    if (ok && ::rename(tmp.c_str(), fileName_.c_str()) != 0) {
      ok = false;
      failure = std::strerror(errno);
    }
    if (!ok) {
      ::unlink(tmp.c_str());
    } else {
      // Syncing the folder makes the rename itself durable; a failure here is ignored because the
      // new file is already in place.
      int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
      }
      // Taking the stamp from the written file means the next ReloadIfChanged sees no change
      // unless another process writes.
      stamp_.Exists = true;
      stamp_.Dev = st.st_dev;
      stamp_.Ino = st.st_ino;
      stamp_.Size = static_cast<uint64_t>(st.st_size);
      stamp_.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      // The bad file is now kept, so later writes need not keep it again.
      keepBadFile_ = false;
      pending_.clear();
      // A success re-arms failure reporting.
      writeFailureReported_ = false;
      return true;
    }
  }
  // Failures in a row are reported once, until a write succeeds again.
  if (!writeFailureReported_) {
    writeFailureReported_ = true;
    Report("The settings file \"" + fileName_ + "\" cannot be written (" + failure +
           "); the previous file is unchanged.");
  }
  return false;
}
