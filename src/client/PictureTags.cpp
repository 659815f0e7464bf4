#include "client/PictureTags.h"

#include <algorithm>
#include <filesystem>

#include "platform/ContainedFailure.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"
#include "text/PictureMarkup.h"

namespace {

namespace fs = std::filesystem;

// Chat text names a picture in the code page; file names on disk are UTF-8.
std::string KeyOf(std::string_view ansiName) { return UpperCaseAnsi(ansiName); }

// The time is read before the listing, so a file added while the folder is
// being listed makes the next Refresh list it again.
int64_t FolderStamp(const std::string& folder) {
  std::error_code ec;
  auto time = fs::last_write_time(fs::path(folder), ec);
  return ec ? -1 : static_cast<int64_t>(time.time_since_epoch().count());
}

TPictureFolder ListFolder(const std::string& folder, std::string_view name, std::string_view extension) {
  TPictureFolder result;
  result.Name = std::string(name);
  result.Folder = folder;
  result.Stamp = FolderStamp(folder);
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::string file = it->path().filename().string();
    if (file.size() <= extension.size()) continue;
    std::string stem = file.substr(0, file.size() - extension.size());
    if (LowerCaseAscii(file.substr(stem.size())) != extension) continue;
    std::string ansiStem = UTF8ToAnsi(stem);
    // A file whose name could not be written back as a tag is not offered.
    if (!IsSafePictureName(ansiStem)) continue;
    if (result.Files.emplace(KeyOf(ansiStem), file).second) result.Names.push_back(LowerCaseAscii(ansiStem));
  }
  std::sort(result.Names.begin(), result.Names.end());
  return result;
}

}  // namespace

std::string TPictureFolder::Find(std::string_view name) const {
  auto it = Files.find(KeyOf(name));
  return it == Files.end() ? std::string() : Folder + it->second;
}

TPictureCatalog TPictureCatalog::Scan(const std::string& exeDir) {
  TPictureCatalog catalog;
  catalog.exeDir_ = exeDir;
  catalog.playSymbol_ = exeDir + "Images/play.gif";
  catalog.Refresh();
  return catalog;
}

void TPictureCatalog::Refresh() {
  try {
    const std::string images = exeDir_ + "Images";
    const int64_t imagesStamp = FolderStamp(images);
    if (imagesStamp != imagesStamp_ || imagesStamp < 0) {
      std::vector<std::string> setNames;
      std::error_code ec;
      fs::directory_iterator it(fs::path(images), fs::directory_options::skip_permission_denied, ec);
      for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc)) setNames.push_back(it->path().filename().string());
      }
      std::sort(setNames.begin(), setNames.end());
      std::vector<TPictureFolder> sets;
      sets.reserve(setNames.size());
      for (const std::string& set : setNames) {
        // A set that is still there keeps its listing; the loop below lists
        // it again if it changed.
        auto old = std::find_if(sets_.begin(), sets_.end(), [&](const TPictureFolder& f) { return f.Name == set; });
        sets.push_back(old != sets_.end() ? std::move(*old) : ListFolder(images + "/" + set + "/", set, ".gif"));
      }
      sets_ = std::move(sets);
      imagesStamp_ = imagesStamp;
    }
    for (TPictureFolder& set : sets_)
      if (FolderStamp(set.Folder) != set.Stamp) set = ListFolder(set.Folder, set.Name, ".gif");
    const std::string effects = exeDir_ + "Effects/";
    const int64_t effectsStamp = FolderStamp(effects);
    if (effectsStamp != effectPictures_.Stamp || effectsStamp < 0) {
      effectPictures_ = ListFolder(effects, "Effects", ".gif");
      effectSounds_ = ListFolder(effects, "Effects", ".wav");
    }
  } catch (...) {
    // Whatever could be listed stays; a broken folder only hides pictures.
    ContainedFailure("TPictureCatalog::Scan");
  }
}

std::string TPictureCatalog::FindSetPicture(std::string_view name) const {
  for (const TPictureFolder& set : sets_) {
    std::string path = set.Find(name);
    if (!path.empty()) return path;
  }
  return {};
}

std::string ExpandPictureTags(std::string_view text, const TPictureCatalog& catalog,
                              const TPictureTagOptions& options, const TPlayEffect& playEffect) {
  // The tags are found on the entities themselves rather than on stand-in
  // bytes: any byte may be a letter of the code page, and a tag left open at
  // the end must keep its text.
  static constexpr std::string_view lt = "&lt;", gt = "&gt;";
  std::string out;
  out.reserve(text.size() + 64);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(lt, pos);
    size_t close = open == std::string_view::npos ? open : text.find(gt, open + lt.size());
    if (close == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    std::string_view whole = text.substr(open, close + gt.size() - open);
    std::string name = Trim(text.substr(open + lt.size(), close - open - lt.size()));
    pos = close + gt.size();
    if (!IsSafePictureName(name)) {
      out.append(whole);
      continue;
    }
    std::string effectPicture = catalog.EffectPictures().Find(name);
    std::string picture = effectPicture.empty() ? catalog.FindSetPicture(name) : effectPicture;
    std::string sound = catalog.EffectSounds().Find(name);
    if (!sound.empty() && options.EffectSounds && playEffect) playEffect(sound);
    if (picture.empty()) {
      // Unknown names stay as typed, also with pictures off: nothing but a
      // picture is taken out of the text.
      out.append(whole);
    } else if (options.ShowEmots) {
      out += ImgElement(UTF8ToAnsi(picture));
    }
  }
  out = ReplaceAll("\r\n", "", out);
  out += "\r\n";
  return out;
}
