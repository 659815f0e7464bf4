#include "ui/ChatPictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QUrl>

#include <optional>
#include <string>

#include "platform/ByteBudget.h"
#include "platform/ChatResources.h"
#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"

namespace {

// What is known of an address without decoding it. Addresses come from the
// server, so this is bounded by count (each record is small).
struct TInfo {
  QSize Natural;  // invalid: refused
};
constexpr int kMaxInfos = 4096;

struct TStore {
  TByteBudgetLru Budget{kPictureBudgetBytes};
  QHash<QString, QImage> Images;
  QHash<QString, TInfo> Infos;
  size_t Decoded = 0;
};

TStore& Store() {
  static TStore store;
  return store;
}

TPixelSize ToPixels(QSize s) { return {s.width(), s.height()}; }

// The bytes of a chat address, when the policy lets it be read.
std::optional<QByteArray> ChatBytes(const QString& src) {
  auto bytes = LoadChatResource(QUrl(src).toString(QUrl::FullyEncoded).toStdString(), ExeDir());
  if (!bytes) return std::nullopt;
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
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

// The picture for key decoded at least at want (already within the caps),
// from the store or decoded now.
template <typename TRead>
QImage Decoded(const QString& key, TPixelSize want, TRead read) {
  TStore& s = Store();
  const std::string budgetKey = key.toStdString();
  auto it = s.Images.constFind(key);
  if (it != s.Images.constEnd() && it->width() >= want.Width && it->height() >= want.Height) {
    s.Budget.Touch(budgetKey);
    return *it;
  }
  // A bigger box than the one decoded for: decode again at the larger size,
  // the one copy replacing the other.
  if (it != s.Images.constEnd()) {
    want.Width = std::max(want.Width, it->width());
    want.Height = std::max(want.Height, it->height());
  }
  QImage image;
  try {
    std::optional<QByteArray> data = read();
    if (!data) return {};
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header is read again: the file may have changed since its size
    // was first read.
    QSize natural = reader.size();
    if (!PictureSizeAllowed(ToPixels(natural))) return {};
    if (want.Width != natural.width() || want.Height != natural.height())
      reader.setScaledSize(QSize(want.Width, want.Height));
    image = reader.read();
    ++s.Decoded;
  } catch (...) {
    ContainedFailure("ChatPictures: decode");
    return {};
  }
  if (image.isNull()) return {};
  s.Images.insert(key, image);
  for (const std::string& gone : s.Budget.Admit(budgetKey, static_cast<size_t>(image.sizeInBytes())))
    s.Images.remove(QString::fromStdString(gone));
  return image;
}

template <typename TRead>
QImage Picture(const QString& key, QSize box, TRead read, int tile = 0) {
  const TInfo& info = InfoOf(key, read);
  if (!info.Natural.isValid()) return {};
  TPixelSize natural = ToPixels(info.Natural);
  TPixelSize want = tile > 0 ? PictureFitSize(natural, tile)
                             : PictureDecodeSize(natural, box.isValid() && !box.isEmpty() ? ToPixels(box) : natural);
  if (want.Width <= 0 || want.Height <= 0) return {};
  return Decoded(key, want, read);
}

}  // namespace

QSize ChatPictureSize(const QString& src) {
  return InfoOf(src, [&] { return ChatBytes(src); }).Natural;
}

QImage ChatPicture(const QString& src, QSize box) {
  return Picture(src, box, [&] { return ChatBytes(src); });
}

QImage LocalPicture(const QString& path, int tile) {
  return Picture(QUrl::fromLocalFile(path).toString(), QSize(), [&] { return FileBytes(path); }, tile);
}

size_t PictureBytesHeld() { return Store().Budget.Bytes(); }
size_t PicturesHeld() { return static_cast<size_t>(Store().Images.size()); }
size_t PicturesDecoded() { return Store().Decoded; }

void SetPictureBudget(size_t bytes) {
  TStore& s = Store();
  for (const std::string& gone : s.Budget.SetBudget(bytes)) s.Images.remove(QString::fromStdString(gone));
}

void ClearPictures() {
  TStore& s = Store();
  s.Budget.Clear();
  s.Images.clear();
  s.Infos.clear();
}
