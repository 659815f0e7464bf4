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
