#pragma once
// The per-user settings store: a stand-in for the current user's registry
// hive, kept in one REGEDIT4-format text file.
//
// File format (what the writer produces; the reader accepts the same and a
// little more):
//
//   REGEDIT4
//
//   [SOFTWARE\Zelk\Login]
//   "User"="kowalski"
//   "Port"="14003"
//   "SocksVer"=dword:00000000
//   "PassList"=hex(1):9c,8f,00,0d,0a,00
//
// - A key is a section "[path]"; "[HKEY_CURRENT_USER\path]" is read as well.
// - A string value (REG_SZ) is a quoted Windows-1250 byte string with "\\"
//   and "\"" escaped. A string that holds any byte below 0x20 (CR, LF, NUL
//   and the other control bytes) is written the way regedit writes a REG_SZ
//   of arbitrary bytes: "hex(1):" and the bytes as two-digit hex, comma
//   separated, followed by one 00 terminator, wrapped with ",\" continuation
//   lines. The reader drops that one terminator, so every byte survives.
// - A number (REG_DWORD) is "dword:" and eight hex digits.
// - Lines end in CR LF; the reader takes LF or CR LF. Empty lines and lines
//   starting with ";" are ignored.
//
// Value names and key paths are matched without regard to case; a value
// keeps the spelling of the name it was last written under. Nothing is ever
// deleted.
//
// When the file is written: every opened key collects its writes in memory,
// and the file is rewritten when the key is closed (Close(), or the key
// object's destructor) and when the registry itself is flushed or destroyed.
// A group is one open–write–close pass, so one pass costs one file write.
// Each write goes to a temporary file in the same folder, is fsynced and then
// renamed over the old file (mode 0600), so a crash or a full disk leaves
// either the old or the new file, never a half-written one. A write that
// fails keeps its changes pending for the next flush.
//
// Before a flush, and when a key is opened, a file changed on disk by another
// process is read again and the pending changes of this process are laid on
// top of it, so two running programs do not throw each other's values away.
//
// A file with unreadable lines keeps every readable value; it is kept as
// "<file>.bad" (e.g. zelk.reg.bad) just before the first write replaces it,
// and the problem is reported once through the problem callback. Write
// failures are reported through the same callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// Failure of a registry operation (wrong value type, absent value, a key
/// path or value name that cannot be stored).
class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Type of a stored value.
enum class TRegDataType { None, String, Integer };

/// One stored value.
struct TRegValue {
  std::string Name;
  TRegDataType Type = TRegDataType::None;
  std::string Text;
  int32_t Number = 0;
};

/// One key with its values, in the order they were first stored.
struct TRegKeyData {
  std::string Path;
  std::vector<TRegValue> Values;
  std::unordered_map<std::string, size_t> Index;  // folded name -> position

  const TRegValue* Find(std::string_view name) const;
  /// Creates or overwrites; the stored name becomes the given spelling.
  void Set(const TRegValue& value);
};

/// The whole hive in memory, keys in the order they were first created.
class TRegData {
 public:
  const TRegKeyData* Find(std::string_view path) const;
  TRegKeyData& Create(std::string_view path);
  const std::vector<TRegKeyData>& Keys() const { return keys_; }
  bool operator==(const TRegData& other) const;

 private:
  std::vector<TRegKeyData> keys_;
  std::unordered_map<std::string, size_t> index_;
};

/// Result of reading a file's text.
struct TRegParseResult {
  TRegData Data;
  /// Lines that could not be read (each kept out of Data).
  size_t BadLines = 0;
  /// 1-based number of the first such line (0 when none).
  size_t FirstBadLine = 0;
  /// False when the text does not start with the REGEDIT4 header.
  bool HeaderFound = false;
};

/// Reads the text of a .reg file; never throws, linear in the text size.
TRegParseResult ParseRegFile(std::string_view text);

/// The text of a .reg file holding data.
std::string FormatRegFile(const TRegData& data);

/// Key path in its stored form: separators collapsed ("a\\b\" -> "a\b").
/// Throws ERegistryError for a path that cannot be stored (empty, or holding
/// bytes below 0x20).
std::string NormalizeKeyPath(std::string_view path);

class TRegistry;

/// An opened (and, when missing, created) key. Must not outlive its registry.
class TRegistryKey {
 public:
  TRegistryKey(TRegistryKey&& other) noexcept;
  TRegistryKey& operator=(TRegistryKey&&) = delete;
  TRegistryKey(const TRegistryKey&) = delete;
  TRegistryKey& operator=(const TRegistryKey&) = delete;
  /// Closes the key (see Close), swallowing nothing: Close never throws.
  ~TRegistryKey();

  const std::string& Path() const { return path_; }

  bool ValueExists(std::string_view name) const;
  TRegDataType GetDataType(std::string_view name) const;
  /// Throws ERegistryError when the value is absent or not a string.
  std::string ReadString(std::string_view name) const;
  /// Throws ERegistryError when the value is absent or not a number.
  int32_t ReadInteger(std::string_view name) const;
  /// ReadInteger(name) != 0.
  bool ReadBool(std::string_view name) const;

  /// Creates or overwrites. Throws ERegistryError for a name holding bytes
  /// below 0x20 (such a name has no written form).
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int32_t value);
  /// Writes 1 or 0.
  void WriteBool(std::string_view name, bool value);

  /// Writes the file when anything is pending; false when that write failed
  /// (already reported; the changes stay pending). Further calls on a closed
  /// key are not allowed.
  bool Close();

 private:
  friend class TRegistry;
  TRegistryKey(TRegistry* registry, std::string path) : registry_(registry), path_(std::move(path)) {}
  TRegistry* registry_;
  std::string path_;
};

/// The store behind one file. Used from one thread (the owner thread).
class TRegistry {
 public:
  /// Receives a user-readable description of a problem with the file.
  using TProblemHandler = std::function<void(const std::string& message)>;

  /// Reads fileName when it exists. Never throws on a bad or unreadable
  /// file: the problem goes to onProblem.
  explicit TRegistry(std::string fileName, TProblemHandler onProblem = {});
  /// Flushes pending changes.
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  /// Opens the key, creating it when missing (RegCreateKeyEx semantics).
  /// Throws ERegistryError for a path that cannot be stored.
  TRegistryKey OpenKey(std::string_view path);
  bool KeyExists(std::string_view path);

  /// Writes the file when changes are pending; false on failure.
  bool Flush();
  bool HasPendingChanges() const { return !pending_.empty(); }

  const std::string& FileName() const { return fileName_; }
  /// The in-memory view (tests, tools).
  const TRegData& Data() const { return data_; }

  /// Test seam: runs after the temporary file is written and synced and
  /// just before it is renamed over the old file; returning false makes the
  /// write fail at that point, as a crash or an I/O error would.
  std::function<bool()> BeforeRename;

 private:
  friend class TRegistryKey;
  struct TPending {
    std::string Path;
    bool HasValue = false;
    TRegValue Value;
  };
  struct TFileStamp {
    bool Exists = false;
    uint64_t Dev = 0, Ino = 0, Size = 0;
    int64_t MtimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
  };

  TFileStamp StampOfFile() const;
  void LoadFromDisk();
  void ReloadIfChanged();
  void Apply(const TPending& change);
  void Record(TPending change);
  bool WriteFile();
  void Report(const std::string& message);

  std::string fileName_;
  TProblemHandler onProblem_;
  TRegData data_;
  std::vector<TPending> pending_;
  TFileStamp stamp_;
  bool keepBadFile_ = false;
  bool badReported_ = false;
  bool writeFailureReported_ = false;
};
