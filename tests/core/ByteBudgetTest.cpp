// The byte budget behind the decoded pictures, and the sizes pictures are
// decoded at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteBudget.h"

namespace {

using TKeys = std::vector<std::string>;

TEST(ByteBudgetLru, EvictsTheLeastRecentlyUsedToStayWithinTheBudget) {
  TByteBudgetLru lru(100);
  EXPECT_TRUE(lru.Admit("a", 40).empty());
  EXPECT_TRUE(lru.Admit("b", 40).empty());
  EXPECT_TRUE(lru.Touch("a"));
  // "b" was used longest ago.
  EXPECT_EQ(lru.Admit("c", 40), TKeys{"b"});
  EXPECT_EQ(lru.Bytes(), 80u);
  EXPECT_EQ(lru.Keys(), (TKeys{"c", "a"}));
  // One big entry pushes out several.
  EXPECT_EQ(lru.Admit("d", 90), (TKeys{"a", "c"}));
  EXPECT_EQ(lru.Count(), 1u);
  EXPECT_EQ(lru.Bytes(), 90u);
  EXPECT_FALSE(lru.Touch("a"));
}

TEST(ByteBudgetLru, AnEntryBiggerThanTheBudgetIsNeverKept) {
  TByteBudgetLru lru(100);
  lru.Admit("small", 10);
  EXPECT_EQ(lru.Admit("huge", 101), TKeys{"huge"});
  EXPECT_FALSE(lru.Contains("huge"));
  EXPECT_TRUE(lru.Contains("small"));
  EXPECT_EQ(lru.Bytes(), 10u);
}

TEST(ByteBudgetLru, ReadmittingAKeyCountsItOnceAtItsNewSize) {
  TByteBudgetLru lru(100);
  lru.Admit("a", 30);
  lru.Admit("a", 60);
  EXPECT_EQ(lru.Bytes(), 60u);
  EXPECT_EQ(lru.BytesOf("a"), 60u);
  lru.Remove("a");
  EXPECT_EQ(lru.Bytes(), 0u);
  lru.Remove("a");  // twice is harmless
  EXPECT_EQ(lru.Count(), 0u);
}

TEST(ByteBudgetLru, ALowerBudgetEvictsAtOnce) {
  TByteBudgetLru lru(100);
  lru.Admit("a", 30);
  lru.Admit("b", 30);
  lru.Admit("c", 30);
  EXPECT_EQ(lru.SetBudget(50), (TKeys{"a", "b"}));
  EXPECT_EQ(lru.Bytes(), 30u);
}

// A hostile server naming many large pictures: whatever it sends, the bytes
// held stay under the budget, and it costs one entry per address.
TEST(ByteBudgetLru, HostilePictureFloodsStayWithinTheBudget) {
  struct TCase {
    const char* name;
    int addresses;
    int times;
    size_t bytes;
  } cases[] = {
      {"30 pictures of 16 MiB shown three times", 30, 3, 16u << 20},
      {"one picture named 600 times", 1, 600, 16u << 20},
      {"10,000 emoticons", 10000, 1, 2000},
  };
  for (const TCase& c : cases) {
    TByteBudgetLru lru(kPictureBudgetBytes);
    size_t peak = 0;
    for (int t = 0; t < c.times; ++t)
      for (int a = 0; a < c.addresses; ++a) {
        std::string key = "file:///Files/rb" + std::to_string(a) + ".png";
        if (!lru.Touch(key)) lru.Admit(key, c.bytes);
        peak = std::max(peak, lru.Bytes());
      }
    EXPECT_LE(peak, kPictureBudgetBytes) << c.name;
    EXPECT_LE(lru.Count(), static_cast<size_t>(c.addresses)) << c.name;
    EXPECT_GE(lru.Count(), 1u) << c.name;
  }
}

TEST(PictureSizes, AbsurdSizesAreRefusedBeforeDecoding) {
  struct TCase {
    TPixelSize size;
    bool allowed;
  } cases[] = {
      {{16, 16}, true},       {{4096, 4096}, true},  {{4097, 4096}, false}, {{16384, 1}, true},
      {{16385, 1}, false},    {{0, 10}, false},      {{10, -1}, false},     {{65535, 65535}, false},
      {{1, 1}, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PictureSizeAllowed(c.size), c.allowed) << c.size.Width << "x" << c.size.Height;
}

TEST(PictureSizes, BoxDecodeAndTileSizes) {
  struct TCase {
    TPixelSize natural;
    int askedW, askedH;
    TPixelSize box, decode;
  } cases[] = {
      // An emoticon shown as it is.
      {{20, 18}, 0, 0, {20, 18}, {20, 18}},
      // Asked smaller: decoded at the size shown.
      {{4096, 4096}, 64, 64, {64, 64}, {64, 64}},
      // One side asked: the other follows the picture's proportions.
      {{400, 200}, 100, 0, {100, 50}, {100, 50}},
      {{400, 200}, 0, 100, {200, 100}, {200, 100}},
      // Asked larger than the picture: decoded at its own size, scaled when painted.
      {{20, 20}, 200, 200, {200, 200}, {20, 20}},
      // A huge picture at its own size is decoded at most 2048 x 2048.
      {{4096, 4096}, 0, 0, {4096, 4096}, {2048, 2048}},
      {{16384, 1024}, 0, 0, {16384, 1024}, {8192, 512}},
  };
  for (const TCase& c : cases) {
    TPixelSize box = PictureBox(c.natural, c.askedW, c.askedH);
    EXPECT_EQ(box, c.box) << c.natural.Width << "x" << c.natural.Height;
    TPixelSize decode = PictureDecodeSize(c.natural, box);
    EXPECT_EQ(decode, c.decode) << c.natural.Width << "x" << c.natural.Height;
    EXPECT_LE(DecodedPictureBytes(decode), static_cast<size_t>(kMaxDecodedPixels) * 4u);
  }
  EXPECT_EQ(PictureDecodeSize({0, 0}, {10, 10}), (TPixelSize{0, 0}));
  // Tiles: small pictures keep their size, large ones fit the tile.
  EXPECT_EQ(PictureFitSize({20, 30}, 66), (TPixelSize{20, 30}));
  EXPECT_EQ(PictureFitSize({4096, 4096}, 66), (TPixelSize{66, 66}));
  EXPECT_EQ(PictureFitSize({4096, 1024}, 66), (TPixelSize{66, 16}));
}

}  // namespace
