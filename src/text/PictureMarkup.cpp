/*
 * Builds HTML for local pictures and embedded videos: file URLs, image tags, a check that a name
 * is one harmless path segment, and a chat server's host. EmbedVideo appends a player block after
 * a line naming a video, and VideoBlocksAsLinks turns such blocks back into plain links. TopicRuns
 * turns a topic's HTML into styled runs through ScanHTMLTokens.
 */
#include "text/PictureMarkup.h"

#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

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

// The {YouTubeCode} placeholder here is filled only after this address has been put into the
// block.
constexpr std::string_view kPlayerAddress = "https://www.youtube.com/embed/{YouTubeCode}?&hl=pl&fs=1&";
constexpr std::string_view kPlayerPrefix = "https://www.youtube.com/embed/";

}  // namespace

std::string FileURL(std::string_view path) {
  std::string url = "file://";
  if (path.empty() || path.front() != '/') url += "/";
  url += path;
  return url;
}

std::string ImgElement(std::string_view path) { return "<IMG SRC=\"" + FileURL(path) + "\">"; }

std::string LinkedImgElement(std::string_view path) { return "<img src=\"" + FileURL(path) + "\">"; }

bool IsSafePictureName(std::string_view name) {
  // An accepted name is a single path segment with no control bytes, quotes or markup characters.
  // It can therefore go into a quoted attribute as it is.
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
  // Case is already folded, so the scheme test needs only lower case. A host that fails
  // IsSafePictureName comes back empty.
  if (host.rfind("http://", 0) == 0)
    host.erase(0, 7);
  else if (host.rfind("https://", 0) == 0)
    host.erase(0, 8);
  size_t slash = host.find_first_of("/\\");
  if (slash != std::string::npos) host.erase(slash);
  host = Trim(host);
  return IsSafePictureName(host) ? host : std::string();
}

std::string VideoPlayerBlock(std::string_view code) {
  static constexpr std::string_view block =
      "<br><center> <object width=\"425\" height=\"344\">"
      "<param name=\"movie\" value=\"{PLAYER}\"></param>"
      "<param name=\"allowFullScreen\" value=\"true\"></param>"
      "<param name=\"allowscriptaccess\" value=\"always\"></param>"
      "<embed src=\"{PLAYER}\" type=\"application/x-shockwave-flash\" allowscriptaccess=\"always\" "
      "allowfullscreen=\"true\" width=\"560\" height=\"340\"></embed></object></center>";
  // {PLAYER} is replaced first because it brings in the {YouTubeCode} placeholders that the next
  // replace fills, in both the param and the embed.
  std::string withPlayer = ReplaceAll("{PLAYER}", kPlayerAddress, block);
  return ReplaceAll("{YouTubeCode}", AttributeSafe(code), withPlayer);
}

std::string EmbedVideo(std::string_view html, bool showEmots) {
  size_t at = html.find("?v=");
  if (!showEmots || at == std::string_view::npos) return std::string(html);
  // Takes at most 11 bytes after the first "?v=" (fewer at the end of the text) and trims blanks
  // from both ends. One block is appended after the whole line.
  std::string_view raw = html.substr(at + 3, 11);
  size_t first = raw.find_first_not_of(' ');
  size_t last = raw.find_last_not_of(' ');
  std::string code = first == std::string_view::npos ? std::string() : std::string(raw.substr(first, last - first + 1));
  return std::string(html) + VideoPlayerBlock(code);
}

std::string VideoWatchURL(std::string_view playerAddress) {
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
    size_t end = at == std::string_view::npos ? at : html.find(close, at);
    // Stops when no opening part is left or it has no closing part; the rest of the text is copied
    // unchanged.
    if (end == std::string_view::npos) break;
    std::string_view block = html.substr(at, end + close.size() - at);
    size_t value = block.find(movie);
    std::string url;
    if (value != std::string_view::npos) {
      std::string_view rest = block.substr(value + movie.size());
      url = VideoWatchURL(rest.substr(0, rest.find('"')));
    }
    out.append(html.substr(pos, at - pos));
    // A block whose movie value yields no watch URL is dropped rather than linked.
    if (!url.empty()) out += "<br><center><a href=\"" + url + "\">[film] " + url + "</a></center>";
    pos = end + close.size();
  }
  out.append(html.substr(pos));
  return out;
}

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
    // A "#" colour is read first; then a colour name anywhere in the tag overrides it, in the
    // order red, green, blue.
    if (upper.rfind("<FONT COLOR=", 0) == 0) {
      size_t hash = upper.find('#');
      if (hash != std::string::npos) {
        std::string_view hex = std::string_view(upper).substr(hash + 1, 6);
        look.Color = ColorFromHex(hex);
      }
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
