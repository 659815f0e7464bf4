#pragma once
// Memory that grows with what a server sends is held to a budget in bytes,
// not in entries: one decoded 4096 x 4096 picture weighs as much as 16,000
// emoticons. TByteBudgetLru keeps the accounts of such a store (which keys it
// holds, how many bytes each costs, which was used last); the store itself
// (a picture cache of the Qt layer, say) holds the data and drops what the
// accounts tell it to.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class TByteBudgetLru {
 public:
  explicit TByteBudgetLru(size_t budget) : budget_(budget) {}

  /// Records key as costing bytes and as used last. Returns the keys the
  /// store must drop so that the total stays within the budget, least
  /// recently used first. An entry that alone exceeds the budget is not
  /// kept: it is returned itself (the caller may use it once, not keep it).
  /// A key already held is re-counted at its new size.
  std::vector<std::string> Admit(const std::string& key, size_t bytes);
  /// Marks key as used now; false when it is not held.
  bool Touch(const std::string& key);
  bool Contains(const std::string& key) const { return index_.count(key) != 0; }
  /// Bytes counted for key (0 when not held).
  size_t BytesOf(const std::string& key) const;
  /// Forgets key (the store dropped it itself).
  void Remove(const std::string& key);
  /// Changes the budget; returns what must go to fit the new one.
  std::vector<std::string> SetBudget(size_t budget);
  void Clear();

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return index_.size(); }
  size_t Budget() const { return budget_; }
  /// The keys held, most recently used first.
  std::vector<std::string> Keys() const;

 private:
  struct TEntry {
    std::string Key;
    size_t Bytes;
  };
  std::vector<std::string> Evict();

  size_t budget_;
  size_t bytes_ = 0;
  std::list<TEntry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<TEntry>::iterator> index_;
};

/// A width and height in pixels.
struct TPixelSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TPixelSize&) const = default;
};

/// The most pixels a picture may announce and still be decoded (4096 x 4096).
constexpr int64_t kMaxPicturePixels = 4096LL * 4096LL;
/// The longest side a picture may announce.
constexpr int kMaxPictureSide = 16384;
/// The most pixels a picture is ever decoded to; a bigger box shows it scaled.
constexpr int64_t kMaxDecodedPixels = 2048LL * 2048LL;
/// Bytes of decoded pictures the whole program keeps (views, topic, pickers).
constexpr size_t kPictureBudgetBytes = 64u * 1024u * 1024u;

/// True when a picture announcing this size may be decoded at all.
bool PictureSizeAllowed(TPixelSize natural);

/// The box a picture is shown in: the width and height asked for (0 when
/// not given; one given keeps the picture's proportions), else its own size.
TPixelSize PictureBox(TPixelSize natural, int askedWidth, int askedHeight);

/// The size to decode a picture of natural size at so that it fills box:
/// never larger than the picture itself nor than kMaxDecodedPixels, with
/// its proportions kept. An empty box or picture gives {0, 0}.
TPixelSize PictureDecodeSize(TPixelSize natural, TPixelSize box);

/// The size to show a picture in a tile of side tile: its own size when it
/// fits, else scaled down to fit with its proportions kept.
TPixelSize PictureFitSize(TPixelSize natural, int tile);

/// Bytes a decoded picture of this size holds (4 bytes a pixel).
inline size_t DecodedPictureBytes(TPixelSize size) {
  return size.Width <= 0 || size.Height <= 0 ? 0 : static_cast<size_t>(size.Width) * size.Height * 4u;
}
