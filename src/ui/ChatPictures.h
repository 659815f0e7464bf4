#pragma once
// The decoded pictures of the whole program: chat views, the topic field
// and the pickers share one store under one byte budget (kPictureBudgetBytes).
// A picture is decoded at the size it is shown (never above
// kMaxDecodedPixels), once per address, and every place showing it draws
// that one copy; the least recently shown goes first when the budget is
// full, and is decoded again when it is shown again. A file announcing an
// absurd size is refused before anything is decoded.
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>

/// The size a chat picture announces, read from its header only; an
/// invalid size when the address is refused, unreadable or absurd.
QSize ChatPictureSize(const QString& src);

/// The chat picture at src decoded to fill box (its own size when box is
/// empty); a null image when refused. Only files the chat resource policy
/// allows are read.
QImage ChatPicture(const QString& src, QSize box = QSize());

/// A picture of the program's own picture sets (a picker's tile) decoded to
/// fit a tile of side tile, from the same store.
QImage LocalPicture(const QString& path, int tile);

/// What the store holds now.
size_t PictureBytesHeld();
size_t PicturesHeld();
/// How many pictures were decoded since the start (for tests and benchmarks).
size_t PicturesDecoded();
/// Sets the budget (tests); what no longer fits goes at once.
void SetPictureBudget(size_t bytes);
/// Forgets every picture and every size read.
void ClearPictures();
