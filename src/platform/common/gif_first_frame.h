// Where a GIF file's first image ends: a picture service that decodes every frame of an
// animated GIF, to show only the first, can be handed that much of the file instead.
#pragma once

#include <cstddef>

namespace platform::common {

// The number of bytes from the file's start to the end of its first image (its header, colour
// table, the extensions before that image and the image itself); 0 when data is not a GIF or
// ends before its first image does. Those bytes and a trailer byte (0x3B) make a GIF of the
// first image alone.
std::size_t gifFirstImageLength(const unsigned char* data, std::size_t size);

}  // namespace platform::common
