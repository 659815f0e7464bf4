/*
 * Rewrites chat HTML that refers to pictures and videos, and splits a topic into styled runs.
 * LocaliseChatImages and InlineLinkedImages tokenize the HTML with ScanHTMLTokens, edit tag tokens
 * in place and rejoin them through JoinTokens, which re-escapes text runs. The first points
 * relative "img/" pictures at a per-server cache under exeDir, or at the web server while a
 * download is started; the second replaces links to pictures with inline images stored under
 * "Files". TPictureFetch bundles the three network calls the second needs, and Network() binds
 * them to the HTTP client. The video helpers append a player block for a "?v=" code and later turn
 * such blocks back into plain links.
 */
#include "text/Zelk_FunctionsPictures.h"

#include <filesystem>

#include "platform/HttpClient.h"
#include "text/TavolinFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

// Both arguments must already be lower-cased; the match is a plain substring search.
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
  // CR LF pairs are removed after joining, so a pair split across two tokens is removed as well.
  return ReplaceAll("\r\n", "", out);
}

bool HasControlByte(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool IsPictureExtension(std::string_view ext) {
  // ext arrives lower-cased from FileExtension, so "PNG" counts as well.
  return ext == "gif" || ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp";
}

bool IsAlnumAscii(std::string_view text) {
  // Empty is refused: an address ending in a dot has an empty extension and is skipped.
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Escapes what could end an attribute value or start markup.
std::string AttributeSafe(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// kPlayerPrefix is the start of kPlayerAddress up to the code, which is what VideoWatchURL
// searches for.
constexpr std::string_view kPlayerAddress = "https://www.youtube.com/embed/{YouTubeCode}?&hl=pl&fs=1&";
constexpr std::string_view kPlayerPrefix = "https://www.youtube.com/embed/";

}  // namespace

std::string FileURL(std::string_view path) {
  std::string url = "file://";
  if (path.empty() || path.front() != '/') url += "/";
  url += path;
  return url;
}

// The two builders differ only in the case of the tag and attribute names.
std::string ImgElement(std::string_view path) { return "<IMG SRC=\"" + FileURL(path) + "\">"; }

std::string LinkedImgElement(std::string_view path) { return "<img src=\"" + FileURL(path) + "\">"; }

bool IsSafePictureName(std::string_view name) {
  // Names of up to 200 bytes; ".." anywhere is refused, even inside "a..b", and a quote, angle
  // bracket or ampersand is refused because the name ends up inside a src attribute.
  if (name.empty() || name.size() > 200 || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '/' || c == '\\' || c == '"' || c == '<' || c == '>' || c == '&') return false;
  }
  return true;
}

std::string ChatServerName(std::string_view webServer) {
  std::string host = LowerCaseAscii(Trim(webServer));
  if (host.rfind("http://", 0) == 0)
    host.erase(0, 7);
  else if (host.rfind("https://", 0) == 0)
    host.erase(0, 8);
  size_t slash = host.find_first_of("/\\");
  if (slash != std::string::npos) host.erase(slash);
  host = Trim(host);
  return IsSafePictureName(host) ? host : std::string();
}

std::string LocaliseChatImages(std::string_view html, std::string_view webServer, const std::string& exeDir,
                               bool showPictures, const TStartChatImageDownload& startDownload) {
  // Without any img tag the HTML is returned byte for byte, never passing through JoinTokens'
  // re-escaping.
  if (!ContainsAscii(LowerCaseAscii(html), "<img src=\"")) return std::string(html);
  const std::string server = ChatServerName(webServer);
  // The remote base keeps its case and scheme as typed; only the cache folder name is normalised.
  const std::string remoteBase = Trim(webServer);
  std::vector<THTMLToken> tokens = ScanHTMLTokens(html);
  for (THTMLToken& token : tokens) {
    if (!token.IsTag) continue;
    std::string lower = LowerCaseAscii(Trim(token.Text));
    // Only relative pictures under "img/" are touched; every other tag passes through unchanged.
    if (lower.rfind("<img src=\"img/", 0) != 0) continue;
    // The offset is taken in a lowered copy of the untrimmed text so it matches positions in
    // token.Text; +5 skips the opening src quote. The value ends at a quote followed by a blank,
    // otherwise at a quote followed by ">".
    size_t start = LowerCaseAscii(token.Text).find("src=\"") + 5;
    size_t end = token.Text.find("\" ", start);
    if (end == std::string::npos) end = token.Text.find("\">", start);
    if (end == std::string::npos) continue;
    std::string path = Trim(std::string_view(token.Text).substr(start, end - start));
    if (path.empty()) continue;
    // With pictures off the whole tag is emptied and nothing of it is printed.
    if (!showPictures) {
      token.Text.clear();
      continue;
    }
    std::string backslashed = SlashesToBackslashes(path);
    // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path becomes the
    // file name.
    std::string fileName = backslashed.substr(backslashed.rfind('\\') + 1);
    std::string remote = remoteBase + "/" + path;
    // The cache is used only for names that stay inside the server's folder;
    // anything else is shown from the web server and never stored.
    bool cacheable = !server.empty() && IsSafePictureName(fileName);
    // The download stores "%20" as a space; look for the file it writes.
    std::string local =
        cacheable ? ReplaceAll("%20", " ", exeDir + "Images/" + server + "/" + fileName) : std::string();
    // A cached file wins. Otherwise the tag points at the web server, and for a cacheable name a
    // download into the local path is started.
    if (cacheable && RegularFileExists(local)) {
      token.Text = ReplaceAll(path, FileURL(local), token.Text);
    } else {
      token.Text = ReplaceAll(path, remote, token.Text);
      if (cacheable && startDownload) startDownload(remote, local);
    }
  }
  return JoinTokens(tokens);
}

// Each lambda forwards to the HTTP client function of the same role.
TPictureFetch TPictureFetch::Network() {
  return {[](const std::string& url) { return URLExists(url); },
          [](const std::string& url) { return URLContentLength(url); },
          [](const std::string& url, const std::string& file, size_t maxBytes) {
            return DownloadFile(url, file, maxBytes);
          }};
}

std::string InlineLinkedImages(std::string_view html, size_t byteLimit, const std::string& exeDir,
                               bool linksToPictures, const TPictureFetch& fetch) {
  // When the feature is off or the HTML has no link, the HTML comes back unchanged and without the
  // CR LF that the rewriting path appends.
  if (!linksToPictures || !ContainsAscii(LowerCaseAscii(html), "<a href=\"")) return std::string(html);
  std::vector<THTMLToken> tokens = ScanHTMLTokens(html);
  for (size_t i = 0; i < tokens.size(); ++i) {
    THTMLToken& token = tokens[i];
    if (!token.IsTag) continue;
    std::string lower = LowerCaseAscii(Trim(token.Text));
    // Only absolute links starting with "http" are considered, which includes "https".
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
    if (safe.size() > 200) continue;
    // "%20" is stored as a blank, in the same way as in LocaliseChatImages.
    std::string local = ReplaceAll("%20", " ", exeDir + "Files/" + safe + "." + ext);
    // Replaces the anchor with an image of the local file and clears the next token, the link text
    // of a plain anchor.
    auto inlinePicture = [&] {
      token.Text = LinkedImgElement(local);
      if (i + 1 < tokens.size()) tokens[i + 1] = THTMLToken{};
    };
    // An earlier download is reused without any network call, for any alphanumeric extension.
    if (RegularFileExists(local)) {
      inlinePicture();
      continue;
    }
    if (!IsPictureExtension(ext) || !fetch.Exists(address)) continue;
    int64_t size = fetch.ContentLength(address);
    // A negative length, if the client reports one, also takes this branch; the download itself is
    // still capped at byteLimit.
    if (size <= static_cast<int64_t>(byteLimit)) {
      std::error_code ec;
      std::filesystem::create_directories(exeDir + "Files", ec);
      if (fetch.Download(address, local, byteLimit)) inlinePicture();
    } else if (i + 2 < tokens.size()) {
      tokens[i + 2].Text += " (" + std::to_string(size / 1024) + " kB)";
    }
  }
  // JoinTokens has already stripped every CR LF pair, so the pair added here is the only line
  // break at the end.
  return JoinTokens(tokens) + "\r\n";
}

std::string VideoPlayerBlock(std::string_view code) {
  static constexpr std::string_view block =
      "<br><center> <object width=\"425\" height=\"344\">"
      "<param name=\"movie\" value=\"{PLAYER}\"></param>"
      "<param name=\"allowFullScreen\" value=\"true\"></param>"
      "<param name=\"allowscriptaccess\" value=\"always\"></param>"
      "<embed src=\"{PLAYER}\" type=\"application/x-shockwave-flash\" allowscriptaccess=\"always\" "
      "allowfullscreen=\"true\" width=\"560\" height=\"340\"></embed></object></center>";
  std::string withPlayer = ReplaceAll("{PLAYER}", kPlayerAddress, block);
  // The code is escaped before insertion, so a code of a"b becomes a&quot;b and cannot end the
  // value attribute.
  return ReplaceAll("{YouTubeCode}", AttributeSafe(code), withPlayer);
}

std::string EmbedVideo(std::string_view html, bool showEmots) {
  size_t at = html.find("?v=");
  // Only the first "?v=" counts; with emoticons off the HTML is left alone.
  if (!showEmots || at == std::string_view::npos) return std::string(html);
  // Up to 11 bytes follow "?v=", fewer at the end of the text, with blanks trimmed at both ends; a
  // slice of blanks only gives an empty code.
  std::string_view raw = html.substr(at + 3, 11);
  size_t first = raw.find_first_not_of(' ');
  size_t last = raw.find_last_not_of(' ');
  std::string code = first == std::string_view::npos ? std::string() : std::string(raw.substr(first, last - first + 1));
  return std::string(html) + VideoPlayerBlock(code);
}

std::string VideoWatchURL(std::string_view playerAddress) {
  // The code is whatever follows the first prefix up to the first "?", URL-encoded again for the
  // watch address.
  size_t at = playerAddress.find(kPlayerPrefix);
  if (at == std::string_view::npos) return {};
  std::string_view rest = playerAddress.substr(at + kPlayerPrefix.size());
  std::string_view code = rest.substr(0, rest.find('?'));
  if (code.empty()) return {};
  return "https://www.youtube.com/watch?v=" + URLEncode(code, false);
}

std::string VideoBlocksAsLinks(std::string_view html) {
  static constexpr std::string_view open = "<br><center> <object width=\"425\" height=\"344\">";
  static constexpr std::string_view close = "</object></center>";
  static constexpr std::string_view movie = "<param name=\"movie\" value=\"";
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t at = html.find(open, pos);
    // A block needs its opening and a closing after it; the first opening without a close ends the
    // scan, and the rest is copied unchanged.
    size_t end = at == std::string_view::npos ? at : html.find(close, at);
    if (end == std::string_view::npos) break;
    std::string_view block = html.substr(at, end + close.size() - at);
    size_t value = block.find(movie);
    std::string url;
    if (value != std::string_view::npos) {
      std::string_view rest = block.substr(value + movie.size());
      url = VideoWatchURL(rest.substr(0, rest.find('"')));
    }
    out.append(html.substr(pos, at - pos));
    // A block with no usable player address is dropped whole, and nothing replaces it.
    if (!url.empty()) out += "<br><center><a href=\"" + url + "\">[film] " + url + "</a></center>";
    pos = end + close.size();
  }
  out.append(html.substr(pos));
  return out;
}

// Tags change the current look, and each non-empty text run is pushed with a copy of it. Colours
// keep red in the low byte, as the RED and BLUE constants show.
std::vector<TStyledRun> TopicRuns(std::string_view html, uint32_t fontColor) {
  std::vector<TStyledRun> runs;
  TStyledRun look;
  look.Color = fontColor;
  for (const THTMLToken& token : ScanHTMLTokens(html)) {
    if (!token.IsTag) {
      if (token.Text.empty()) continue;
      look.Text = token.Text;
      runs.push_back(look);
      continue;
    }
    std::string upper = UpperCaseAscii(token.Text);
    if (upper.rfind("<FONT COLOR=", 0) == 0) {
      size_t hash = upper.find('#');
      if (hash != std::string::npos) {
        // Up to six characters after the first "#" go to ColorFromHex; a colour name found later
        // overrides them.
        std::string_view hex = std::string_view(upper).substr(hash + 1, 6);
        look.Color = ColorFromHex(hex);
      }
      // Names are searched anywhere after the "<". When several match, they are applied in the
      // order RED, GREEN, BLUE, so the last one found wins.
      std::string_view afterFirst = std::string_view(upper).substr(1);
      if (afterFirst.find("RED") != std::string_view::npos) look.Color = 0x0000FF;
      if (afterFirst.find("GREEN") != std::string_view::npos) look.Color = 0x00FF00;
      if (afterFirst.find("BLUE") != std::string_view::npos) look.Color = 0xFF0000;
    } else if (upper == "<B>") {
      look.Bold = true;
    } else if (upper == "<I>") {
      look.Italic = true;
    } else if (upper == "<U>") {
      look.Underline = true;
    } else if (upper == "</B>") {
      look.Bold = false;
    } else if (upper == "</I>") {
      look.Italic = false;
    } else if (upper == "</U>") {
      look.Underline = false;
    }
  }
  return runs;
}
