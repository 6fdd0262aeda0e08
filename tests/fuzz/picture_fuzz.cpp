// libFuzzer target: a picture file's bytes through the picture decoder, then drawn
// scaled into a bitmap and byte-swapped as the texture loader does. Headers that declare
// pictures larger than the limits or than the file can hold must be refused before decoding.
#include <cstddef>
#include <cstdint>

#include "gl/image_texture.h"
#include "platform/platform.h"
#include "platform/posix/picture_stb.h"

namespace {

// Pictures the decoder may take but that are larger than this are not decoded here: they
// measure the machine's memory and time, not the decoder.
constexpr long long kMaxFuzzPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int width = 0, height = 0;
  const bool declared = platform::posix::pictureHeaderSize(data, size, width, height);
  const long long declaredPixels = declared ? static_cast<long long>(width) * height : 0;
  if (!platform::posix::pictureSizeFits(data, size)) {
    // Refused on its header alone, before any pixel memory is taken: this is cheap whatever
    // size the header declares, and nothing may get past it.
    if (platform::Picture* picture = platform::posix::decodePicture(data, size)) {
      platform::releasePicture(picture);
      __builtin_trap();
    }
    return 0;
  }
  if (declaredPixels > platform::posix::kMaxPicturePixels) __builtin_trap();
  if (declaredPixels > kMaxFuzzPixels) return 0;

  platform::Picture* picture = platform::posix::decodePicture(data, size);
  if (!picture) return 0;
  platform::getPictureSize(picture, width, height);
  if (width <= 0 || height <= 0) __builtin_trap();
  if (static_cast<long long>(width) * height > platform::posix::kMaxPicturePixels) __builtin_trap();

  // The last byte picks the largest side allowed, 1 to 512, so the scaling runs both ways.
  // The program shrinks a side by more than about 1.4 times only past the GL maximum; far
  // steeper shrinking costs time in proportion and finds nothing new, so it stops at 16 times.
  int maxSide = 1 << (data[size - 1] % 10);
  while (width > maxSide * 16 || height > maxSide * 16) maxSide *= 2;
  const int textureWidth = textureSide(width, maxSide), textureHeight = textureSide(height, maxSide);
  unsigned char* bits = nullptr;
  platform::Bitmap* bitmap = platform::createBitmap(textureWidth, textureHeight, &bits);
  if (bitmap) {
    platform::renderPicture(picture, bitmap);
    const std::size_t count = static_cast<std::size_t>(textureWidth) * textureHeight;
    for (std::size_t i = 0; i < count; ++i) {
      if (bits[i * 4 + 3] != 0) __builtin_trap();  // the fourth byte carries no colour
      bits[i * 4 + 3] = 255;
    }
    platform::deleteBitmap(bitmap);
  }
  platform::releasePicture(picture);
  return 0;
}
