#include "ui/ChatPictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/ByteBudget.h"
#include "platform/ChatResources.h"
#include "platform/ContainedFailure.h"
#include "platform/PictureAnimation.h"
#include "platform/ProgramFolder.h"

namespace {

// What is known of an address without decoding it. Addresses come from the
// server, so this is bounded by count (each record is small).
struct TInfo {
  QSize Natural;  // invalid: refused
};
constexpr int kMaxInfos = 4096;

// A decoded picture: one frame, or the frames of an animation (all of one
// size), shared by every place showing it.
struct TDecoded {
  std::vector<QImage> Frames;
  QSize Size() const { return Frames.front().size(); }
};

struct TStore {
  TByteBudgetLru Budget{kPictureBudgetBytes};
  QHash<QString, TDecoded> Images;
  QHash<QString, TInfo> Infos;
  size_t Decoded = 0;
  TWebPictureSource Web;
  TEventList<const QString&, bool> Changes;
  TAnimationClock Clock;
  QPointer<QTimer> Timer;
  std::function<int64_t()> Now;
};

TStore& Store() {
  static TStore store;
  return store;
}

int64_t NowMs() {
  TStore& s = Store();
  if (s.Now) return s.Now();
  static QElapsedTimer steady = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return steady.elapsed();
}

void Tick();

// One timer for every animation of the program, set to the next step due;
// stopped when nothing runs, so still or unseen pictures cost no wake-ups.
void Schedule() {
  TStore& s = Store();
  std::optional<int64_t> due = s.Clock.NextDue();
  if (!due) {
    if (s.Timer) s.Timer->stop();
    return;
  }
  if (!s.Timer) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    s.Timer = new QTimer(app);
    s.Timer->setSingleShot(true);
    QObject::connect(s.Timer, &QTimer::timeout, app, [] { Tick(); });
  }
  const int wait = static_cast<int>(std::clamp<int64_t>(*due - NowMs(), 0, 60000));
  if (!s.Timer->isActive() || s.Timer->remainingTime() > wait) s.Timer->start(wait);
}

void Tick() {
  TStore& s = Store();
  for (const std::string& key : s.Clock.Advance(NowMs())) {
    try {
      s.Changes(QString::fromStdString(key), false);
    } catch (...) {
      ContainedFailure("ChatPictures: frame");
    }
  }
  Schedule();
}

void Forget(const QString& key) {
  TStore& s = Store();
  s.Images.remove(key);
  s.Clock.Remove(key.toStdString());
}

TPixelSize ToPixels(QSize s) { return {s.width(), s.height()}; }

QByteArray ToBytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The bytes of a chat address, when the policy lets it be read. A web
// address is read from its local file, fetched first when missing.
std::optional<QByteArray> ChatBytes(const QString& src) {
  const std::string address = src.toStdString();
  if (WebPictureAddressAllowed(address)) {
    TStore& s = Store();
    if (!s.Web.LocalFile) return std::nullopt;
    const std::string local = s.Web.LocalFile(address);
    if (local.empty()) return std::nullopt;
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(local)).toString(QUrl::FullyEncoded).toStdString();
    if (auto bytes = LoadChatResource(url, ExeDir())) return ToBytes(*bytes);
    if (s.Web.Fetch) s.Web.Fetch(address);
    return std::nullopt;
  }
  auto bytes = LoadChatResource(QUrl(src).toString(QUrl::FullyEncoded).toStdString(), ExeDir());
  if (!bytes) return std::nullopt;
  return ToBytes(*bytes);
}

std::optional<QByteArray> FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxChatPictureBytes)) return std::nullopt;
  return file.readAll();
}

QSize HeaderSize(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QSize size = reader.size();
  return PictureSizeAllowed(ToPixels(size)) ? size : QSize();
}

template <typename TRead>
const TInfo& InfoOf(const QString& key, TRead read) {
  TStore& s = Store();
  auto it = s.Infos.constFind(key);
  if (it != s.Infos.constEnd()) return *it;
  if (s.Infos.size() >= kMaxInfos) s.Infos.clear();
  TInfo info;
  try {
    if (std::optional<QByteArray> data = read()) info.Natural = HeaderSize(*data);
  } catch (...) {
    // An unreadable picture shows nothing.
    ContainedFailure("ChatPictures: size");
  }
  return *s.Infos.insert(key, info);
}

// The frames of an animated picture at want, as many as the bounds keep;
// fewer than two: not an animation worth the frames.
std::vector<QImage> ReadFrames(QImageReader& reader, TPixelSize want, std::vector<int>& delays, int& loops) {
  std::vector<QImage> frames;
  if (!reader.supportsAnimation()) return frames;
  const int count = reader.imageCount();
  const int kept = AnimationFramesKept(count, want);
  if (kept < 2) return frames;
  // Qt counts the repeats after the first showing; -1 is forever.
  const int repeats = reader.loopCount();
  loops = repeats < 0 ? 0 : repeats + 1;
  for (int i = 0; i < kept; ++i) {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    if (frame.size() != QSize(want.Width, want.Height))
      frame = frame.scaled(want.Width, want.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frames.push_back(std::move(frame));
    delays.push_back(reader.nextImageDelay());
  }
  if (frames.size() < 2) frames.clear();
  return frames;
}

// The picture for key decoded at least at want (already within the caps),
// from the store or decoded now.
template <typename TRead>
const TDecoded* Decoded(const QString& key, TPixelSize want, TRead read) {
  TStore& s = Store();
  const std::string budgetKey = key.toStdString();
  auto it = s.Images.constFind(key);
  if (it != s.Images.constEnd() && it->Size().width() >= want.Width && it->Size().height() >= want.Height) {
    s.Budget.Touch(budgetKey);
    return &*it;
  }
  // A bigger box than the one decoded for: decode again at the larger size,
  // the one copy replacing the other.
  if (it != s.Images.constEnd()) {
    want.Width = std::max(want.Width, it->Size().width());
    want.Height = std::max(want.Height, it->Size().height());
  }
  TDecoded decoded;
  std::vector<int> delays;
  int loops = 0;
  try {
    std::optional<QByteArray> data = read();
    if (!data) return nullptr;
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header is read again: the file may have changed since its size
    // was first read.
    QSize natural = reader.size();
    if (!PictureSizeAllowed(ToPixels(natural))) return nullptr;
    decoded.Frames = ReadFrames(reader, want, delays, loops);
    if (decoded.Frames.empty()) {
      QBuffer again;
      again.setData(*data);
      again.open(QIODevice::ReadOnly);
      QImageReader still(&again);
      if (want.Width != natural.width() || want.Height != natural.height())
        still.setScaledSize(QSize(want.Width, want.Height));
      QImage image = still.read();
      if (image.isNull()) return nullptr;
      decoded.Frames.push_back(std::move(image));
      delays.clear();
    }
    ++s.Decoded;
  } catch (...) {
    ContainedFailure("ChatPictures: decode");
    return nullptr;
  }
  size_t bytes = 0;
  for (const QImage& f : decoded.Frames) bytes += static_cast<size_t>(f.sizeInBytes());
  Forget(key);
  if (decoded.Frames.size() > 1) s.Clock.Add(budgetKey, std::move(delays), loops);
  auto placed = s.Images.insert(key, std::move(decoded));
  const TDecoded* result = &*placed;
  bool kept = true;
  for (const std::string& gone : s.Budget.Admit(budgetKey, bytes)) {
    if (gone == budgetKey) {
      kept = false;
      continue;
    }
    Forget(QString::fromStdString(gone));
  }
  if (!kept) {
    // Too big for the budget: used for this one drawing, its first frame.
    static TDecoded once;
    once.Frames.assign(1, result->Frames.front());
    Forget(key);
    return &once;
  }
  return &*s.Images.constFind(key);
}

template <typename TRead>
const TDecoded* Picture(const QString& key, QSize box, TRead read, int tile = 0) {
  const TInfo& info = InfoOf(key, read);
  if (!info.Natural.isValid()) return nullptr;
  TPixelSize natural = ToPixels(info.Natural);
  TPixelSize want = tile > 0 ? PictureFitSize(natural, tile)
                             : PictureDecodeSize(natural, box.isValid() && !box.isEmpty() ? ToPixels(box) : natural);
  if (want.Width <= 0 || want.Height <= 0) return nullptr;
  return Decoded(key, want, read);
}

}  // namespace

void SetWebPictureSource(TWebPictureSource source) { Store().Web = std::move(source); }

void WebPictureArrived(const QString& src) {
  TStore& s = Store();
  s.Infos.remove(src);
  if (s.Images.contains(src)) {
    s.Budget.Remove(src.toStdString());
    Forget(src);
  }
  s.Changes(src, true);
}

TEventList<const QString&, bool>& PictureChanges() { return Store().Changes; }

QSize ChatPictureSize(const QString& src) {
  return InfoOf(src, [&] { return ChatBytes(src); }).Natural;
}

QImage ChatPicture(const QString& src, QSize box) {
  const TDecoded* decoded = Picture(src, box, [&] { return ChatBytes(src); });
  if (!decoded) return {};
  if (decoded->Frames.size() < 2) return decoded->Frames.front();
  TStore& s = Store();
  const std::string key = src.toStdString();
  const size_t frame = static_cast<size_t>(s.Clock.Frame(key));
  s.Clock.Shown(key, NowMs());
  Schedule();
  return decoded->Frames[std::min(frame, decoded->Frames.size() - 1)];
}

QImage LocalPicture(const QString& path, int tile) {
  const TDecoded* decoded = Picture(QUrl::fromLocalFile(path).toString(), QSize(), [&] { return FileBytes(path); }, tile);
  return decoded ? decoded->Frames.front() : QImage();
}

size_t PictureBytesHeld() { return Store().Budget.Bytes(); }
size_t PicturesHeld() { return static_cast<size_t>(Store().Images.size()); }
size_t PicturesDecoded() { return Store().Decoded; }

size_t AnimationsHeld() {
  size_t n = 0;
  for (const TDecoded& d : Store().Images) n += d.Frames.size() > 1 ? 1 : 0;
  return n;
}

size_t AnimationsRunning() { return Store().Clock.Running(); }

void StepAnimations() { Tick(); }

void SetAnimationTimeSource(std::function<int64_t()> nowMs) { Store().Now = std::move(nowMs); }

void SetPictureBudget(size_t bytes) {
  TStore& s = Store();
  for (const std::string& gone : s.Budget.SetBudget(bytes)) Forget(QString::fromStdString(gone));
}

void ClearPictures() {
  TStore& s = Store();
  s.Budget.Clear();
  s.Images.clear();
  s.Infos.clear();
  s.Clock.Clear();
  if (s.Timer) s.Timer->stop();
}
