// Picture files for tests, written byte by byte so the tests need no image library.
#include "test_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

namespace testsupport {
namespace {

// Writes the low byte first, the order both BMP and GIF use for multi-byte fields, so 0x1234 goes
// out as 34 12. Bits above the lowest 16 are dropped.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 255));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 255));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

bool writeBmp(const std::string& path, int width, int height, const PixelFunction& pixel,
              bool topDown) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) &
  // ~3 gives 16, so one zero byte follows each row.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out = {'B', 'M'};
  // The pixels start at byte 54, straight after the 14-byte file header and the 40-byte info
  // header.
  put32(out, 54 + imageBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  // The cast keeps the two's complement bits, so a reader taking the field as signed sees the
  // negative height that marks a top-down picture.
  put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
  put16(out, 1);
  put16(out, 24);
  for (int i = 0; i < 6; ++i) put32(out, 0);  // no compression, sizes and palette left open
  for (int row = 0; row < height; ++row) {
    // Pixel callbacks count y from the top, so bottom-up storage asks for the last row first: with
    // height 3 the order is y = 2, 1, 0.
    const int y = topDown ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const TestRgb c = pixel(x, y);
      out.insert(out.end(), {c.b, c.g, c.r});
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad)
      out.push_back(0);
  }
  return writeFile(path, out);
}

// The pixel indices go out as 9-bit codes with a clear code every 250 of them, so the
// decoder's table never grows past 9 bits: valid LZW without compressing anything.
bool writeGif(const std::string& path, int width, int height, const PixelFunction& pixel) {
  std::map<std::uint32_t, int> paletteIndex;
  std::vector<TestRgb> palette;
  std::vector<int> indices;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TestRgb c = pixel(x, y);
      const std::uint32_t key = (c.r << 16) | (c.g << 8) | c.b;
      auto found = paletteIndex.find(key);
      if (found == paletteIndex.end()) {
        // A 257th distinct colour fails here, before the output file is opened, so an existing
        // file at the path stays untouched.
        if (palette.size() == 256) return false;
        // The new index is the palette's size before the push below; swapping the two would shift
        // every index by one.
        found = paletteIndex.emplace(key, static_cast<int>(palette.size())).first;
        palette.push_back(c);
      }
      indices.push_back(found->second);
    }
  // The 0xF7 flags below announce a 256-entry colour table, so unused entries must still be
  // written.
  palette.resize(256, TestRgb{0, 0, 0});

  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  put16(out, static_cast<unsigned>(width));
  put16(out, static_cast<unsigned>(height));
  out.insert(out.end(), {0xF7, 0, 0});
  for (const TestRgb& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
  out.push_back(0x2C);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(width));
  put16(out, static_cast<unsigned>(height));
  out.push_back(0);
  // A minimum code size of 8 makes 256 the clear code and 257 the end code, and starts codes at 9
  // bits.
  out.push_back(8);

  std::vector<std::uint8_t> packed;
  std::uint32_t bits = 0;
  int count = 0;
  // Packs codes from the lowest bit up. Code 256 yields byte 0 and leaves a single 1 bit; index 5
  // then makes 5 * 2 + 1, so byte 11 follows.
  auto emit = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    count += 9;
    while (count >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits & 255));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Also true at i = 0, so the stream opens with a clear code.
    if (i % 250 == 0) emit(256);
    emit(indices[i]);
  }
  emit(257);
  if (count > 0) packed.push_back(static_cast<std::uint8_t>(bits & 255));
  // GIF data travels in blocks of at most 255 bytes, each led by its length: 600 bytes become 255,
  // 255 and 90. The zero length after the loop ends the data.
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<long>(i), packed.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return writeFile(path, out);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::vector<std::uint8_t> contents;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      contents.insert(contents.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return contents;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written =
      contents.empty() || std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // Closing comes first so the handle is released even after a short write, and an error flushing
  // buffered data still counts as failure.
  return std::fclose(f) == 0 && written;
}

ScratchDir::ScratchDir() {
  // A name nobody holds yet: create_directory makes the folder only where none exists (the
  // same build runs on Windows, which has no mkdtemp).
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::random_device random;
  // A name already taken or an error leaves path_ empty and draws another name; after 100 failures
  // it stays empty, which callers can see through path().
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "vantorel-%08x", static_cast<unsigned>(random()));
    std::error_code error;
    if (std::filesystem::create_directory(temp / name, error)) path_ = (temp / name).string();
  }
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
