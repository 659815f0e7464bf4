#pragma once
// The picture and video markup of room text, and the topic line as styled
// runs. Everything here treats the HTML and every name in it as coming from
// the server: a name that could leave its folder is refused here, before any
// caller turns it into a path.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// "file://" address of an absolute path in the program folder.
std::string FileURL(std::string_view path);

/// The element a picture tag of a set or an effect is shown by:
/// <IMG SRC="file:///path">.
std::string ImgElement(std::string_view path);

/// The element a downloaded link picture is shown by, written in lower case
/// as the room logs have always held it: <img src="file:///path">.
std::string LinkedImgElement(std::string_view path);

/// True when name can be used as one file name inside a program folder:
/// not empty, not ".", at most 200 bytes, no "/", "\", "..", control byte (0x00-0x1F,
/// 0x7F) nor any of the HTML specials " < > &. Names from the server that
/// fail this stay text and touch no file.
bool IsSafePictureName(std::string_view name);

/// Folder name of the chat picture cache for the web server address: the
/// host, lower-cased, without "http://" or "https://" and anything from the
/// first "/". Empty when the host is not a safe folder name.
std::string ChatServerName(std::string_view webServer);

/// Watch-page address whose presence in room text calls for EmbedVideo.
inline constexpr std::string_view kVideoWatchAddress = "youtube.com/watch";

/// The player block of a video code.
std::string VideoPlayerBlock(std::string_view code);

/// html followed by the player block of the video code after "?v=", when
/// showEmots is on and there is one; otherwise html.
std::string EmbedVideo(std::string_view html, bool showEmots);

/// Address that opens the video of a player block in a browser; empty when
/// the block's address holds no code. The chat view cannot run the player,
/// so it offers this link instead.
std::string VideoWatchURL(std::string_view playerAddress);

/// html with every player block of VideoPlayerBlock replaced by a link to
/// the video's watch page: the chat view cannot play the player, while the
/// log keeps the block.
std::string VideoBlocksAsLinks(std::string_view html);

/// One stretch of the topic line with its look.
struct TStyledRun {
  std::string Text;
  /// Windows colour value (red in the low byte).
  uint32_t Color = 0;
  bool Bold = false, Italic = false, Underline = false;

  bool operator==(const TStyledRun&) const = default;
};

/// The topic HTML as the runs of its plain text, starting in fontColor with
/// no style; "<font color=...>", <b>, <i>, <u> and their ends change the look.
std::vector<TStyledRun> TopicRuns(std::string_view html, uint32_t fontColor);
