/*
 * Keeps the byte accounts of a least-recently-used store, and sizes pictures for showing and
 * decoding within fixed pixel limits. order_ runs from most to least recently used, and index_
 * maps each key to its list node, so lookup, Touch and Remove need no search. bytes_ is the sum of
 * the held entries; Admit and SetBudget evict from the back of order_ until it fits budget_.
 */
#include "platform/ByteBudget.h"

#include <algorithm>
#include <cmath>

std::vector<std::string> TByteBudgetLru::Admit(const std::string& key, size_t bytes) {
  // The old entry goes first so a re-admitted key is counted once, at its new size; an oversized
  // key therefore loses its old entry too.
  Remove(key);
  if (bytes > budget_) return {key};
  order_.push_front({key, bytes});
  index_[key] = order_.begin();
  bytes_ += bytes;
  // Example: with a budget of 100 and A held at 60, admitting B at 50 gives 110, so A is returned
  // to be dropped.
  return Evict();
}

bool TByteBudgetLru::Touch(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  // splice relinks the node without copying it, so the iterator kept in index_ stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return true;
}

size_t TByteBudgetLru::BytesOf(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : it->second->Bytes;
}

void TByteBudgetLru::Remove(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  bytes_ -= it->second->Bytes;
  order_.erase(it->second);
  index_.erase(it);
}

std::vector<std::string> TByteBudgetLru::SetBudget(size_t budget) {
  budget_ = budget;
  return Evict();
}

void TByteBudgetLru::Clear() {
  order_.clear();
  index_.clear();
  bytes_ = 0;
}

std::vector<std::string> TByteBudgetLru::Keys() const {
  std::vector<std::string> out;
  out.reserve(order_.size());
  for (const TEntry& e : order_) out.push_back(e.Key);
  return out;
}

std::vector<std::string> TByteBudgetLru::Evict() {
  std::vector<std::string> out;
  while (bytes_ > budget_ && !order_.empty()) {
    const TEntry& last = order_.back();
    bytes_ -= last.Bytes;
    out.push_back(last.Key);
    // Erased from the index before pop_back, while last still refers to a live entry.
    index_.erase(last.Key);
    order_.pop_back();
  }
  return out;
}

bool PictureSizeAllowed(TPixelSize natural) {
  if (natural.Width <= 0 || natural.Height <= 0) return false;
  if (natural.Width > kMaxPictureSide || natural.Height > kMaxPictureSide) return false;
  // Multiplied in 64 bits; a side up to 16384 passes only when the area stays within 4096 x 4096,
  // so 16384 x 1024 is allowed.
  return static_cast<int64_t>(natural.Width) * natural.Height <= kMaxPicturePixels;
}

TPixelSize PictureBox(TPixelSize natural, int askedWidth, int askedHeight) {
  int64_t w = std::max(0, askedWidth), h = std::max(0, askedHeight);
  const int64_t nw = std::max(1, natural.Width), nh = std::max(1, natural.Height);
  if (w == 0 && h == 0) return {std::max(1, natural.Width), std::max(1, natural.Height)};
  // With one side asked, the other follows the picture's ratio: natural 200 x 100 and width 50
  // give height 25. nw and nh are at least 1, so nothing divides by zero.
  if (w == 0) w = h * nw / nh;
  if (h == 0) h = w * nh / nw;
  return {static_cast<int>(std::clamp<int64_t>(w, 1, kMaxPictureSide)),
          static_cast<int>(std::clamp<int64_t>(h, 1, kMaxPictureSide))};
}

TPixelSize PictureDecodeSize(TPixelSize natural, TPixelSize box) {
  if (natural.Width <= 0 || natural.Height <= 0 || box.Width <= 0 || box.Height <= 0) return {};
  double w = std::min(box.Width, natural.Width), h = std::min(box.Height, natural.Height);
  // Proportions of the picture itself; the box only says how much of it is needed.
  double scale = std::max(w / natural.Width, h / natural.Height);
  scale = std::min(scale, 1.0);
  double pixels = scale * natural.Width * scale * natural.Height;
  // Example: a 4096 x 4096 picture in a box of the same size gives 16,777,216 pixels, four times
  // the limit, so scale halves to 0.5 and 2048 x 2048 is decoded.
  if (pixels > static_cast<double>(kMaxDecodedPixels)) scale *= std::sqrt(kMaxDecodedPixels / pixels);
  int dw = std::max(1, static_cast<int>(std::lround(natural.Width * scale)));
  int dh = std::max(1, static_cast<int>(std::lround(natural.Height * scale)));
  // Rounding can still leave the product above the limit; the width is trimmed and the height
  // recomputed from the ratio until it fits.
  while (static_cast<int64_t>(dw) * dh > kMaxDecodedPixels) {
    dw = std::max(1, dw - 1);
    dh = std::max(1, static_cast<int>(static_cast<int64_t>(natural.Height) * dw / natural.Width));
  }
  return {dw, dh};
}

TPixelSize PictureFitSize(TPixelSize natural, int tile) {
  if (natural.Width <= 0 || natural.Height <= 0 || tile <= 0) return {};
  if (natural.Width <= tile && natural.Height <= tile) return natural;
  // The tighter side decides: 400 x 200 in a tile of 100 gives scale 0.25 and 100 x 50; results
  // are truncated and kept at least 1.
  double scale = std::min(double(tile) / natural.Width, double(tile) / natural.Height);
  return {std::max(1, static_cast<int>(natural.Width * scale)), std::max(1, static_cast<int>(natural.Height * scale))};
}
