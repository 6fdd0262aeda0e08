// Pictures on Linux: local BMP, JPEG and GIF files decoded with stb_image and scaled with
// stb_image_resize into the bottom-up 32-bit bitmaps that the texture loader fills.
#include "platform/posix/picture_stb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <utility>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "platform/posix/picture_cache.h"

namespace platform {

// A decoded picture as the decoder gives it: rows bottom-up, each pixel its `channels` bytes
// (grey; red, green, blue; or red, green, blue, alpha). Keeping the file's own component count
// spares an 8K JPEG a quarter of its decoded size.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = nullptr;  // owned; freed with stbi_image_free
};

struct Bitmap {
  int width = 0;
  int height = 0;
  unsigned char* bits = nullptr;  // owned; width * height * 4 bytes, zeroed at creation
};

namespace {

// Feeds stb_image from memory through its callback interface, which lets us notice a decoder
// asking for bytes past the end: stb_image would otherwise read zeros there and hand back a
// picture whose lower part is invented.
struct MemoryReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
  bool overran;
};

int readBytes(void* user, char* out, int count) {
  auto* reader = static_cast<MemoryReader*>(user);
  if (count <= 0) return 0;
  const std::size_t left = reader->size - reader->position;
  if (left == 0) {
    reader->overran = true;
    return 0;
  }
  const std::size_t n = left < static_cast<std::size_t>(count) ? left : static_cast<std::size_t>(count);
  std::memcpy(out, reader->data + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

void skipBytes(void* user, int count) {
  auto* reader = static_cast<MemoryReader*>(user);
  if (count < 0) {
    const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(count));
    reader->position -= back < reader->position ? back : reader->position;
    return;
  }
  const std::size_t left = reader->size - reader->position;
  if (static_cast<std::size_t>(count) > left) {
    reader->overran = true;
    reader->position = reader->size;
  } else {
    reader->position += static_cast<std::size_t>(count);
  }
}

int atEnd(void* user) {
  const auto* reader = static_cast<const MemoryReader*>(user);
  return reader->position >= reader->size;
}

constexpr stbi_io_callbacks kCallbacks = {readBytes, skipBytes, atEnd};

// Turns stb_image's top-down rows into bottom-up ones, in place.
void toBottomUp(stbi_uc* pixels, int width, int height, int channels) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + static_cast<std::size_t>(top) * rowBytes,
                     pixels + static_cast<std::size_t>(top + 1) * rowBytes,
                     pixels + static_cast<std::size_t>(bottom) * rowBytes);
}

// stb_image 2.27 builds a JPEG Huffman table without checking that the table's code counts
// add up to at most 256, and writes past the table when they don't. Walk the file's markers
// as the decoder will (bytes past the end read as 0, as it reads them) and refuse such a
// table before the decoder sees it; a file that isn't a JPEG passes untouched.
bool jpegHuffmanTablesFit(const unsigned char* data, std::size_t size) {
  auto byteAt = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
  std::size_t pos = 0;
  if (byteAt(0) != 0xFF) return true;
  while (pos < size && data[pos] == 0xFF) ++pos;
  if (byteAt(pos++) != 0xD8) return true;  // no start of image: the decoder stops there
  while (pos < size) {
    if (data[pos] != 0xFF) {  // padding or entropy-coded data: look for the next marker
      ++pos;
      continue;
    }
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) break;
    const unsigned marker = data[pos++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9) break;
    const std::size_t length = byteAt(pos) << 8 | byteAt(pos + 1);
    if (marker != 0xC4) {
      pos += length < 2 ? 2 : length;
      continue;
    }
    long left = static_cast<long>(length) - 2;
    std::size_t table = pos + 2;
    while (left > 0) {
      const unsigned header = byteAt(table);
      if ((header >> 4) > 1 || (header & 15) > 3) return true;  // the decoder refuses it
      unsigned codes = 0;
      for (std::size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
      if (codes > 256) return false;
      table += 17 + codes;
      left -= 17 + static_cast<long>(codes);
    }
    pos = table;
  }
  return true;
}

// A file larger than this can't be a picture the decoder would take (a 32-bit BMP of
// kMaxPicturePixels and room for its headers), so it is not read at all.
constexpr long long kMaxPictureFileBytes = posix::kMaxPicturePixels * 4 + (1 << 20);

// Reads a whole regular file; false when it can't be opened or read, is not a regular file or
// is too large to be a picture. Opening never waits: a FIFO in a picture's place would block
// the program before its first frame.
bool readWholeFile(const char* path, std::vector<unsigned char>& contents) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPictureFileBytes;
  if (ok) {
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t n = read(fd, contents.data() + done, contents.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    contents.resize(done);  // a file that shrank while being read is judged by what was read
  }
  close(fd);
  return ok;
}

std::uint32_t littleEndian(const unsigned char* data, std::size_t size, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | (at + static_cast<std::size_t>(i) < size ? data[at + i] : 0u);
  return value;
}

// Whether a JPEG has a start-of-scan marker followed by at least one byte of coded data: a
// frame header alone declares a picture that nothing follows.
bool jpegHasScanData(const unsigned char* data, std::size_t size) {
  auto byteAt = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
  std::size_t pos = 2;  // after the start of image
  while (pos < size) {
    if (data[pos] != 0xFF) {  // stray bytes between markers, which the decoder skips too
      ++pos;
      continue;
    }
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) return false;
    const unsigned marker = data[pos++];
    if (marker == 0xD9) return false;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    const std::size_t length = byteAt(pos) << 8 | byteAt(pos + 1);
    pos += length < 2 ? 2 : length;
    if (marker == 0xDA) return pos < size && !(data[pos] == 0xFF && byteAt(pos + 1) == 0xD9);
  }
  return false;
}

}  // namespace

namespace posix {

bool pictureSizeFits(const unsigned char* data, std::size_t size) {
  int declaredWidth = 0, declaredHeight = 0;
  if (!pictureHeaderSize(data, size, declaredWidth, declaredHeight)) return false;
  // A BMP stored top-down declares a negative height.
  const long long width = std::llabs(declaredWidth), height = std::llabs(declaredHeight);
  if (width == 0 || height == 0) return false;
  const long long pixels = width * height;
  if (pixels > kMaxPicturePixels) return false;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    // Uncompressed rows after the headers, each padded to 4 bytes; the decoder takes no
    // compressed BMP.
    const std::uint32_t headerSize = littleEndian(data, size, 14, 4);
    const long long bits = littleEndian(data, size, headerSize == 12 ? 24 : 28, 2);
    const long long rowBytes = (width * bits + 31) / 32 * 4;
    const long long rowSpace = static_cast<long long>(size) - 14 - headerSize;
    return rowBytes * height <= rowSpace;
  }
  if (pixels > kMaxPixelsPerByte * static_cast<long long>(size)) return false;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return jpegHasScanData(data, size);
  return true;
}

Picture* decodePicture(const unsigned char* data, std::size_t size) {
  if (!data || size == 0 || !jpegHuffmanTablesFit(data, size) || !pictureSizeFits(data, size))
    return nullptr;
  MemoryReader reader{data, size, 0, false};
  int width = 0, height = 0, channels = 0;
  // No component count asked for: the file's own (a JPEG 1 or 3, a BMP 3 or 4, a GIF 4), so
  // nothing is converted, and no second buffer is taken, on the way.
  stbi_uc* pixels = stbi_load_from_callbacks(&kCallbacks, &reader, &width, &height, &channels, 0);
  if (!pixels) return nullptr;
  if (reader.overran || width <= 0 || height <= 0 || channels < 1 || channels > 4) {
    stbi_image_free(pixels);  // truncated: refuse, don't guess the rest
    return nullptr;
  }
  toBottomUp(pixels, width, height, channels);
  auto* picture = new Picture;
  picture->width = width;
  picture->height = height;
  picture->channels = channels;
  picture->pixels = pixels;
  return picture;
}

bool pictureHeaderSize(const unsigned char* data, std::size_t size, int& width, int& height) {
  width = height = 0;
  if (!data || size == 0 || !jpegHuffmanTablesFit(data, size)) return false;
  MemoryReader reader{data, size, 0, false};
  int channels = 0;
  return stbi_info_from_callbacks(&kCallbacks, &reader, &width, &height, &channels) != 0;
}

}  // namespace posix

// Local files only: a URL is never fetched. The saver names its files with a backslash
// between folder and file, which on this system is a '/'.
Picture* loadPicture(const char* path) {
  if (!path || std::strstr(path, "http://")) return nullptr;
  std::string local(path);
  for (char& c : local)
    if (c == '\\') c = '/';
  std::vector<unsigned char> contents;
  if (!readWholeFile(local.c_str(), contents)) return nullptr;
  // A JPEG's or GIF's pixels are read back from the cache far quicker than they are decoded;
  // a BMP's are in the file already.
  const bool compressed = contents.size() >= 2 && !(contents[0] == 'B' && contents[1] == 'M');
  posix::DecodedPixels cached;
  if (compressed && posix::findCachedPicture(contents.data(), contents.size(), cached))
    return new Picture{cached.width, cached.height, cached.channels, cached.pixels};
  Picture* picture = posix::decodePicture(contents.data(), contents.size());
  if (picture && compressed)
    posix::storeCachedPicture(contents.data(), contents.size(),
                               {picture->width, picture->height, picture->channels, picture->pixels});
  return picture;
}

// Pictures are kept in pixels; converting their extent to a physical unit and back at the
// screen's logical resolution gives the same numbers.
void getPictureSize(const Picture* picture, int& width, int& height) {
  width = picture ? picture->width : 0;
  height = picture ? picture->height : 0;
}

void releasePicture(Picture* picture) {
  if (!picture) return;
  stbi_image_free(picture->pixels);
  delete picture;
}

Bitmap* createBitmap(int width, int height, unsigned char** bits) {
  if (bits) *bits = nullptr;
  if (width <= 0 || height <= 0 || width > INT_MAX / 4) return nullptr;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (static_cast<std::size_t>(height) > SIZE_MAX / rowBytes) return nullptr;
  auto* memory = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(height), rowBytes));
  if (!memory) return nullptr;
  auto* bitmap = new Bitmap;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits = memory;
  if (bits) *bits = memory;
  return bitmap;
}

namespace {

// Spreads count pixels of `channels` bytes (grey, or red, green, blue and maybe alpha), packed
// from the start of bits, into blue, green, red, 0 across the whole of bits. Walks from the
// last pixel down, so a pixel's four bytes never overwrite a packed pixel not yet spread.
// Alpha is dropped, as drawing a picture into a bitmap does; stb_image leaves the transparent
// pixels of a GIF black.
void spreadToBgr0(const stbi_uc* packed, unsigned char* bits, std::size_t count, int channels) {
  for (std::size_t i = count; i-- > 0;) {
    const stbi_uc* p = packed + i * static_cast<std::size_t>(channels);
    const unsigned char red = p[0];
    const unsigned char green = channels >= 3 ? p[1] : red;
    const unsigned char blue = channels >= 3 ? p[2] : red;
    unsigned char* out = bits + i * 4;
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = 0;
  }
}

}  // namespace

// Both buffers are bottom-up, so scaling one into the other keeps the picture upright. The
// filters are stb_image_resize's: Catmull-Rom when enlarging, Mitchell when shrinking; each
// component is scaled by itself, so the count of them changes no pixel. The scaled picture is
// written packed into the bitmap's own memory and spread to 4 bytes a pixel there, so no
// bitmap-sized buffer is taken besides it. A failed resize leaves the bitmap black, like a
// drawing error on other systems.
void renderPicture(const Picture* picture, Bitmap* bitmap) {
  if (!picture || !bitmap) return;
  const std::size_t count = static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height);
  if (picture->width == bitmap->width && picture->height == bitmap->height) {
    spreadToBgr0(picture->pixels, bitmap->bits, count, picture->channels);
    return;
  }
  if (!stbir_resize_uint8_generic(picture->pixels, picture->width, picture->height,
                                  picture->width * picture->channels, bitmap->bits, bitmap->width,
                                  bitmap->height, bitmap->width * picture->channels,
                                  picture->channels, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                  STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr)) {
    std::memset(bitmap->bits, 0, count * 4);
    return;
  }
  spreadToBgr0(bitmap->bits, bitmap->bits, count, picture->channels);
}

void deleteBitmap(Bitmap* bitmap) {
  if (!bitmap) return;
  std::free(bitmap->bits);
  delete bitmap;
}

}  // namespace platform
