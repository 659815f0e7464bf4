#pragma once
// Picture tags in chat text ("&lt;oczko&gt;") and the pictures and sound
// effects they stand for. The folders are listed at start and listed again
// before an expansion only when their modification time changed, so pictures
// copied in during the run are found at once while a busy room costs a few
// stat calls. The pickers keep the tiles they were built with.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The files of one folder with one extension, found by name without regard
/// to letter case.
struct TPictureFolder {
  /// Folder name as on disk ("zestaw", "Effects").
  std::string Name;
  /// Full path with a trailing "/".
  std::string Folder;
  /// Names without the extension, lower-cased (A-Z), sorted; what the
  /// pickers show.
  std::vector<std::string> Names;
  /// Upper-cased name (all letters of the code page) to the file name on disk.
  std::unordered_map<std::string, std::string> Files;
  /// Modification time of the folder when it was listed; -1 when it
  /// could not be read.
  int64_t Stamp = -1;

  /// Full path of name + extension in this folder; empty when absent.
  std::string Find(std::string_view name) const;
};

class TPictureCatalog {
 public:
  /// Lists exeDir + "Images/*/" (*.gif), exeDir + "Effects/" (*.gif and
  /// *.wav). Unreadable folders list nothing; never throws.
  static TPictureCatalog Scan(const std::string& exeDir);

  /// The picture sets, by folder name.
  const std::vector<TPictureFolder>& Sets() const { return sets_; }
  const TPictureFolder& EffectPictures() const { return effectPictures_; }
  const TPictureFolder& EffectSounds() const { return effectSounds_; }
  /// exeDir + "Images/play.gif".
  const std::string& PlaySymbol() const { return playSymbol_; }

  /// First set holding name + ".gif"; empty when none.
  std::string FindSetPicture(std::string_view name) const;

  /// Lists again each folder whose modification time changed since it was
  /// listed: "Images" (sets added or removed), each set, "Effects". Never
  /// throws.
  void Refresh();

 private:
  std::string exeDir_;
  int64_t imagesStamp_ = -1;
  std::vector<TPictureFolder> sets_;
  TPictureFolder effectPictures_;
  TPictureFolder effectSounds_;
  std::string playSymbol_;
};

struct TPictureTagOptions {
  /// "Pokazuj emoty i efekty Zelk".
  bool ShowEmots = true;
  /// The sound setting "Uaktywnij efekty dźwiękowe".
  bool EffectSounds = true;
};

/// Asked to play a sound effect (full file name).
using TPlayEffect = std::function<void(const std::string& file)>;

/// Every "&lt;name&gt;" whose name has a picture becomes the IMG element of
/// it, an effect picture winning over a set picture; an effect with a sound
/// asks playEffect to play it. With ShowEmots off such tags vanish (their
/// sound still plays). Tags naming no file and names that could leave a
/// folder stay text. CR LF pairs are removed and one ends the result.
std::string ExpandPictureTags(std::string_view text, const TPictureCatalog& catalog,
                              const TPictureTagOptions& options, const TPlayEffect& playEffect);
