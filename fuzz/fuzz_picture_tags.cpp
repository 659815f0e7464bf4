// Room text from the server through the picture enrichment: the tag
// expansion over a small program folder, the chat picture cache, the linked
// pictures (network calls faked), the video block and the topic runs. No
// name from the input may make a file path outside its folder.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "client/ChatPictureFetch.h"
#include "client/PictureTags.h"
#include "text/PictureMarkup.h"

namespace {

struct TFolder {
  std::string Dir;
  TPictureCatalog Catalog;
};

void Touch(const std::string& path) { std::ofstream(path) << "GIF89a"; }

const TFolder& Folder() {
  static const TFolder folder = [] {
    char name[] = "/tmp/zelk-fuzz-XXXXXX";
    std::string dir = std::string(mkdtemp(name)) + "/";
    std::string sets[] = {"Images", "Images/a", "Images/b", "Effects"};
    for (const std::string& s : sets) mkdir((dir + s).c_str(), 0700);
    Touch(dir + "Images/a/oczko.gif");
    Touch(dir + "Images/b/XD.gif");
    Touch(dir + "Effects/bum.gif");
    Touch(dir + "Effects/bum.wav");
    Touch(dir + "Effects/cisza.wav");
    return TFolder{dir, TPictureCatalog::Scan(dir)};
  }();
  return folder;
}

// True when path is exactly one file name below folder.
bool DirectlyIn(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  std::string_view name = std::string_view(path).substr(folder.size());
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFolder& f = Folder();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string expanded = ExpandPictureTags(text, f.Catalog, {true, true}, [&](const std::string& file) {
    if (!DirectlyIn(file, f.Dir + "Effects/")) std::abort();
  });
  if (expanded.size() < 2 || expanded.compare(expanded.size() - 2, 2, "\r\n") != 0) std::abort();
  ExpandPictureTags(text, f.Catalog, {false, false}, [](const std::string&) { std::abort(); });

  LocaliseChatImages(text, "http://czat.example", f.Dir, true, [&](const std::string&, const std::string& local) {
    if (!DirectlyIn(local, f.Dir + "Images/czat.example/")) std::abort();
  });
  LocaliseChatImages(text, "http://czat.example", f.Dir, false, [](const std::string&, const std::string&) {
    std::abort();
  });

  TPictureFetch fetch;
  fetch.Exists = [](const std::string& url) { return url.size() % 2 == 0; };
  fetch.ContentLength = [](const std::string& url) { return static_cast<int64_t>(url.size() * 100); };
  fetch.Download = [&](const std::string&, const std::string& file, size_t) {
    if (!DirectlyIn(file, f.Dir + "Files/")) std::abort();
    return false;
  };
  InlineLinkedImages(text, 4096, f.Dir, true, fetch);

  std::string video = EmbedVideo(text, true);
  if (video.compare(0, text.size(), text) != 0) std::abort();
  TopicRuns(text, 0);
  return 0;
}
