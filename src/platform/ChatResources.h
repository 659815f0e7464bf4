#pragma once
// Which local files a chat view or a topic field may load. Chat HTML comes
// from the server (and from other users), so a picture address in it is
// untrusted: only regular files inside the program folder's "Images",
// "Effects" and "Files" are ever read, and never more than a small cap.
// Devices, FIFOs, sockets, relative paths, remote addresses and anything a
// symbolic link or ".." leads out of those folders load nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The most bytes a picture file of a chat view may have (4 MiB).
constexpr size_t kMaxChatPictureBytes = 4u * 1024u * 1024u;

/// The folders below the program folder that chat views may show files from.
inline constexpr std::string_view kChatResourceFolders[] = {"Images", "Effects", "Files"};

/// The file system path a picture address names: "file:///p", "file://localhost/p"
/// or an absolute path "/p", with %XX escapes decoded and any "?query" or
/// "#fragment" cut off. Empty for every other form (relative paths, other
/// schemes, remote hosts, bad escapes, embedded NUL bytes).
std::string ChatResourceLocalPath(std::string_view url);

/// The canonical path of the file url names when it is a regular file inside
/// one of kChatResourceFolders of exeDir (symbolic links and ".." resolved);
/// empty otherwise.
std::string AllowedChatResource(std::string_view url, const std::string& exeDir);

/// The bytes of the picture url names, when AllowedChatResource accepts it
/// and it holds at most maxBytes; nothing otherwise. Never blocks on a FIFO
/// or device and never reads more than maxBytes + 1 bytes.
std::optional<std::string> LoadChatResource(std::string_view url, const std::string& exeDir,
                                            size_t maxBytes = kMaxChatPictureBytes);

// Pictures named by a web address (a service picture not cached yet, an
// absolute http(s) picture in room text) are fetched by a worker into a file
// below the program folder and read from there under the rules above; the
// address itself is never read by a view.

/// The most bytes a fetched web picture may have (what a view reads at most).
constexpr size_t kMaxWebPictureBytes = kMaxChatPictureBytes;
/// The longest address fetched; a longer one is refused.
constexpr size_t kMaxWebPictureAddress = 2048;
/// The web picture cache below the program folder, and its bounds: beyond
/// them the files least recently written go first.
inline constexpr char kWebPictureFolder[] = "Files/Web/";
constexpr size_t kMaxWebPictureFiles = 500;
constexpr size_t kMaxWebPictureCacheBytes = 64u * 1024u * 1024u;

/// True for an address a picture may be fetched from: "http://" or
/// "https://" (any case), a host, no user name or password, no spaces,
/// control bytes or backslashes, at most kMaxWebPictureAddress bytes.
bool WebPictureAddressAllowed(std::string_view url);

/// The cache file of an allowed address: exeDir + kWebPictureFolder + a name
/// made of a hash of the address and, when the address ends in a picture
/// extension, that extension (else ".img"). Nothing of the address but a
/// checked extension reaches the file name. Empty for a refused address.
std::string WebPictureCacheFile(std::string_view url, const std::string& exeDir);

/// Deletes the regular files of folder least recently modified first until
/// at most maxFiles files of at most maxBytes in all are left; keep (a file
/// just written) stays. Sub-folders and links are left alone. Returns how
/// many files were deleted.
size_t PruneWebPictureCache(const std::string& folder, size_t maxFiles = kMaxWebPictureFiles,
                            size_t maxBytes = kMaxWebPictureCacheBytes, const std::string& keep = {});
