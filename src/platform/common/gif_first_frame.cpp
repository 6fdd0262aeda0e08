// Walks a GIF file's blocks up to the end of its first image.
#include "platform/common/gif_first_frame.h"

#include <cstring>

namespace platform::common {

namespace {

// The size of the colour table a GIF's packed flags byte declares (none without its top bit).
std::size_t colourTableBytes(unsigned char flags) {
  return (flags & 0x80) ? 3u * (2u << (flags & 7)) : 0u;
}

// Steps over a chain of data sub-blocks (a length byte, that many bytes, until a length of 0);
// returns the position after the terminating 0, or 0 when the data ends first.
std::size_t skipSubBlocks(const unsigned char* data, std::size_t size, std::size_t pos) {
  while (pos < size && data[pos] != 0) pos += 1u + data[pos];
  return pos < size ? pos + 1 : 0;
}

}  // namespace

std::size_t gifFirstImageLength(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kHeader = 13;  // signature, version, logical screen descriptor
  if (!data || size < kHeader || std::memcmp(data, "GIF8", 4) != 0) return 0;
  std::size_t pos = kHeader + colourTableBytes(data[10]);
  while (pos < size) {
    if (data[pos] == 0x21) {  // an extension: its label, then sub-blocks
      pos = skipSubBlocks(data, size, pos + 2);
      if (pos == 0) return 0;
    } else if (data[pos] == 0x2C) {  // the image: descriptor, colour table, code size, data
      constexpr std::size_t kDescriptor = 10;
      if (pos + kDescriptor > size) return 0;
      pos += kDescriptor + colourTableBytes(data[pos + 9]) + 1;
      return skipSubBlocks(data, size, pos);
    } else {
      return 0;  // the trailer, or damage, before any image
    }
  }
  return 0;
}

}  // namespace platform::common
