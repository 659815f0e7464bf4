/*
 * Rewrites room HTML so that pictures come from disk or the network. LocaliseChatImages points the
 * service's relative "img/" pictures at a per-server cache or at the web server, and asks for a
 * download when the cache lacks one. InlineLinkedImages replaces http links to files with a
 * picture element for a copy under "Files/", fetching it through a TPictureFetch when it fits a
 * byte limit. Both split the HTML into tokens, edit tag tokens in place and rejoin them through
 * AppendToken, which escapes text runs again.
 */
#include "client/ChatPictureFetch.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/LocalFiles.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"
#include "text/PictureMarkup.h"

namespace {

bool ContainsAscii(std::string_view haystackLower, std::string_view needleLower) {
  return haystackLower.find(needleLower) != std::string_view::npos;
}

// A text run comes out of the tokenizer decoded; putting it back as it is
// would turn a typed "&lt;b&gt;" into markup and hide a picture tag from the
// tag expansion that runs after these rewrites.
void AppendToken(std::string& out, const THTMLToken& token) {
  if (token.IsTag) {
    out += token.Text;
    return;
  }
  for (char c : token.Text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(c);
    }
  }
}

std::string JoinTokens(const std::vector<THTMLToken>& tokens) {
  std::string out;
  for (const THTMLToken& t : tokens) AppendToken(out, t);
  // Line breaks inside the rejoined text are dropped; InlineLinkedImages adds a single "\r\n" at
  // the end.
  return ReplaceAll("\r\n", "", out);
}

bool HasControlByte(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool IsPictureExtension(std::string_view ext) {
  return ext == "gif" || ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp";
}

bool IsAlnumAscii(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace

std::string LocaliseChatImages(std::string_view html, std::string_view webServer, const std::string& exeDir,
                               bool showPictures, const TStartChatImageDownload& startDownload) {
  // Without any image tag the text is returned untouched, skipping the tokenizer and the CRLF
  // removal.
  if (!ContainsAscii(LowerCaseAscii(html), "<img src=\"")) return std::string(html);
  const std::string server = ChatServerName(webServer);
  const std::string remoteBase = Trim(webServer);
  std::vector<THTMLToken> tokens = ScanHTMLTokens(html);
  for (THTMLToken& token : tokens) {
    if (!token.IsTag) continue;
    std::string lower = LowerCaseAscii(Trim(token.Text));
    // Only relative paths under "img/" are the service's pictures; absolute addresses are left as
    // they are.
    if (lower.rfind("<img src=\"img/", 0) != 0) continue;
    size_t start = LowerCaseAscii(token.Text).find("src=\"") + 5;
    // The value ends at a quote followed by a space or by ">"; a tag of any other shape is
    // skipped.
    size_t end = token.Text.find("\" ", start);
    if (end == std::string::npos) end = token.Text.find("\">", start);
    if (end == std::string::npos) continue;
    std::string path = Trim(std::string_view(token.Text).substr(start, end - start));
    if (path.empty()) continue;
    if (!showPictures) {
      // Emptying the tag's text drops the whole image element from the output.
      token.Text.clear();
      continue;
    }
    std::string backslashed = SlashesToBackslashes(path);
    // Takes the part after the last backslash; with no separator rfind gives npos, and npos + 1
    // wraps to 0, so "img/a/b.gif" gives "b.gif" and "pic.gif" stays whole.
    std::string fileName = backslashed.substr(backslashed.rfind('\\') + 1);
    std::string remote = remoteBase + "/" + path;
    // The cache is used only for names that stay inside the server's folder;
    // anything else is shown from the web server and never stored.
    bool cacheable = !server.empty() && IsSafePictureName(fileName);
    // The download stores "%20" as a space; look for the file it writes.
    std::string local =
        cacheable ? ReplaceAll("%20", " ", exeDir + "Images/" + server + "/" + fileName) : std::string();
    if (cacheable && RegularFileExists(local)) {
      // ReplaceAll changes every occurrence of the path in the tag, not only the src value.
      token.Text = ReplaceAll(path, FileURL(local), token.Text);
    } else {
      token.Text = ReplaceAll(path, remote, token.Text);
      // A download is asked for only for cacheable names; others are shown from the web server on
      // each display.
      if (cacheable && startDownload) startDownload(remote, local);
    }
  }
  return JoinTokens(tokens);
}

TPictureFetch TPictureFetch::Network() {
  return {[](const std::string& url) { return URLExists(url); },
          [](const std::string& url) { return URLContentLength(url); },
          [](const std::string& url, const std::string& file, size_t maxBytes) {
            return DownloadFile(url, file, maxBytes);
          }};
}

std::string InlineLinkedImages(std::string_view html, size_t byteLimit, const std::string& exeDir,
                               bool linksToPictures, const TPictureFetch& fetch) {
  // Returns unchanged, without the trailing "\r\n" that the rewritten path appends.
  if (!linksToPictures || !ContainsAscii(LowerCaseAscii(html), "<a href=\"")) return std::string(html);
  std::vector<THTMLToken> tokens = ScanHTMLTokens(html);
  for (size_t i = 0; i < tokens.size(); ++i) {
    THTMLToken& token = tokens[i];
    if (!token.IsTag) continue;
    std::string lower = LowerCaseAscii(Trim(token.Text));
    // The "http" prefix admits both http and https addresses.
    if (lower.rfind("<a href=\"http", 0) != 0) continue;
    size_t start = LowerCaseAscii(token.Text).find("<a href=\"") + 9;
    size_t end = token.Text.find("\">", start);
    if (end == std::string::npos) continue;
    std::string address = Trim(std::string_view(token.Text).substr(start, end - start));
    std::string ext = FileExtension(address);
    // The address becomes a file name: only plain extensions and no control
    // bytes, so the name cannot leave "Files" nor hold a line break.
    if (!IsAlnumAscii(ext) || HasControlByte(address)) continue;
    std::string safe = SafeFileName(address);
    // Overlong names are skipped rather than cut, so two addresses cannot collide on one truncated
    // name.
    if (safe.size() > 200) continue;
    std::string local = ReplaceAll("%20", " ", exeDir + "Files/" + safe + "." + ext);
    auto inlinePicture = [&] {
      token.Text = LinkedImgElement(local);
      // Empties the token after the tag so it is not shown beside the picture.
      if (i + 1 < tokens.size()) tokens[i + 1] = THTMLToken{};
    };
    // A file already on disk is inlined whatever its extension; only new downloads need a picture
    // extension.
    if (RegularFileExists(local)) {
      inlinePicture();
      continue;
    }
    if (!IsPictureExtension(ext) || !fetch.Exists(address)) continue;
    int64_t size = fetch.ContentLength(address);
    // A negative length also passes this check, which leaves the limit to Download's maxBytes.
    if (size <= static_cast<int64_t>(byteLimit)) {
      std::error_code ec;
      std::filesystem::create_directories(exeDir + "Files", ec);
      if (fetch.Download(address, local, byteLimit)) inlinePicture();
    } else if (i + 2 < tokens.size()) {
      // A picture over the limit keeps its link, and its size is appended two tokens on; for
      // example 250000 bytes adds " (244 kB)".
      tokens[i + 2].Text += " (" + std::to_string(size / 1024) + " kB)";
    }
  }
  return JoinTokens(tokens) + "\r\n";
}
