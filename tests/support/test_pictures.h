// Test support: small picture files written on the spot (BMP and GIF), and scratch folders
// that remove themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct TestRgb {
  std::uint8_t r, g, b;
  bool operator==(const TestRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// The colour of pixel (x, y), with y = 0 the picture's top row.
using PixelFunction = std::function<TestRgb(int x, int y)>;

// A 24-bit BMP; stored bottom-up as usual, or top-down (negative height) when asked.
bool writeBmp(const std::string& path, int width, int height, const PixelFunction& pixel,
              bool topDown = false);
// A GIF89a of one frame; the picture may use at most 256 distinct colours.
bool writeGif(const std::string& path, int width, int height, const PixelFunction& pixel);

std::vector<std::uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& contents);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
