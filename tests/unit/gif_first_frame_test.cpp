// Where a GIF's first image ends: what a picture service that decodes every frame is handed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/common/gif_first_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 2 x 1 GIF's header with a two-colour global table.
const Bytes kHeader = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
// A graphic control extension (a frame's delay), as animations carry before each image.
const Bytes kDelay = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};
// A 2 x 1 image: descriptor, LZW code size 2, one data sub-block, its end.
const Bytes kImage = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
// The same image with a local colour table of two entries.
const Bytes kImageWithTable = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x80, 1, 2, 3, 4, 5, 6, 2, 2, 0x44, 0x01, 0};
const Bytes kTrailer = {0x3B};

TEST(GifFirstImageTest, EndsAfterTheFirstImageOfAnyGif) {
  struct Case {
    const char* name;
    Bytes file;
    std::size_t length;
  };
  const Case cases[] = {
      {"one image", kHeader + kImage + kTrailer, kHeader.size() + kImage.size()},
      {"an animation", kHeader + kDelay + kImage + kDelay + kImage + kDelay + kImage + kTrailer,
       kHeader.size() + kDelay.size() + kImage.size()},
      {"a local colour table", kHeader + kImageWithTable + kImage + kTrailer,
       kHeader.size() + kImageWithTable.size()},
      {"no trailer", kHeader + kImage, kHeader.size() + kImage.size()},
      {"ends inside the first image", kHeader + Bytes(kImage.begin(), kImage.end() - 1), 0},
      {"ends inside an extension", kHeader + Bytes(kDelay.begin(), kDelay.end() - 1), 0},
      {"no image at all", kHeader + kDelay + kTrailer, 0},
      {"a damaged block", kHeader + Bytes{0x55} + kImage + kTrailer, 0},
      {"not a GIF", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"shorter than a header", Bytes{'G', 'I', 'F', '8'}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::common::gifFirstImageLength(c.file.data(), c.file.size()), c.length) << c.name;
}

}  // namespace
