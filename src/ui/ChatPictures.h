#pragma once
// The decoded pictures of the whole program: chat views, the topic field
// and the pickers share one store under one byte budget (kPictureBudgetBytes).
// A picture is decoded at the size it is shown (never above
// kMaxDecodedPixels), once per address, and every place showing it draws
// that one copy; the least recently shown goes first when the budget is
// full, and is decoded again when it is shown again. A file announcing an
// absurd size is refused before anything is decoded.
//
// A web address (http/https) is read from the local file the picture
// workers fetch it into; until it is there the picture shows nothing, and
// once it arrives (WebPictureArrived) every listener of PictureChanges hears
// of it. An animated picture keeps its frames here, once for every place
// showing it, and its frame changes (PictureChanges again) only while some
// place draws it (see TAnimationClock).
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/EventList.h"

/// Where web pictures come from: the local file that holds (or will hold)
/// an address, and the request to fetch it. Unset, web pictures show nothing.
struct TWebPictureSource {
  std::function<std::string(const std::string& url)> LocalFile;
  std::function<void(const std::string& url)> Fetch;
};
void SetWebPictureSource(TWebPictureSource source);

/// The picture at src is now in its local file: what the store knew of it
/// goes, and the listeners hear of it (arrived true).
void WebPictureArrived(const QString& src);

/// (address, arrived): arrived when the picture at address came and its size
/// may have changed; otherwise the frame of an animated picture changed.
TEventList<const QString&, bool>& PictureChanges();

/// The size a chat picture announces, read from its header only; an
/// invalid size when the address is refused, unreadable or absurd.
QSize ChatPictureSize(const QString& src);

/// The chat picture at src decoded to fill box (its own size when box is
/// empty); a null image when refused. Only files the chat resource policy
/// allows are read. For an animated picture, its current frame, and the
/// call counts as drawing it: ask only when painting.
QImage ChatPicture(const QString& src, QSize box = QSize());

/// A picture of the program's own picture sets (a picker's tile) decoded to
/// fit a tile of side tile, from the same store; an animated one shows its
/// first frame.
QImage LocalPicture(const QString& path, int tile);

/// What the store holds now.
size_t PictureBytesHeld();
size_t PicturesHeld();
/// How many pictures were decoded since the start (for tests and benchmarks).
size_t PicturesDecoded();
/// Animated pictures held, and those of them running now.
size_t AnimationsHeld();
size_t AnimationsRunning();
/// Steps the animations due now at once instead of at their timer (tests).
void StepAnimations();
/// The milliseconds animations are timed by (tests); null: a steady clock.
void SetAnimationTimeSource(std::function<int64_t()> nowMs);
/// Sets the budget (tests); what no longer fits goes at once.
void SetPictureBudget(size_t bytes);
/// Forgets every picture and every size read.
void ClearPictures();
