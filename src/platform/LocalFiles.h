#pragma once
// The program's own file checks and conversation log files: what the text
// helpers need from the file system, kept here so that text stays pure.
#include <string>
#include <string_view>
#include <vector>

/// True when the file exists and an exclusive lock on it cannot be taken (or
/// it cannot be opened for reading and writing); false when it does not exist
/// or is a directory. A pipe, socket or device counts as in use.
bool IsFileLocked(const std::string& name);

/// True when name is an existing regular file (links followed).
bool RegularFileExists(const std::string& name);

/// Appends the full path of every subdirectory of folder to list.
void ListSubdirectories(const std::string& folder, std::vector<std::string>& list);

/// "%d.%d.%d.%d" of the program version compiled in. Only the running program
/// has a version: an empty name or the path of its own executable; any other
/// file gives an empty text.
std::string FileVersionString(const std::string& fileName = {});

/// The client identification sent at login: "Zelk " + FileVersionString().
std::string DefaultClientName();

/// Appends one record to a conversation log, creating the file with the page
/// template first; every I/O failure is swallowed.
void AppendHTMLLog(const std::string& fileName, std::string_view html);

/// Opens a conversation log for appending, creating it (owner-only) when it
/// does not exist; created tells whether this call made it, so the caller
/// writes the page template first. -1 on any failure (errno kept).
int OpenHTMLLog(const std::string& fileName, bool& created);

/// Writes all of bytes to a log opened by OpenHTMLLog; false on a failure.
bool WriteHTMLLog(int fd, const std::string& bytes);
