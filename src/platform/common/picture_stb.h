// The backends' picture decoder (stb), reachable from memory as well as from a file, so the
// fuzz targets can feed it directly. Used by the POSIX backends and the fuzz targets.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace platform::common {

// Decodes a whole BMP, JPEG or GIF file held in memory; null when the data is none of them,
// is damaged, or ends before the picture does.
Picture* decodePicture(const unsigned char* data, std::size_t size);

// The pixel size a BMP, JPEG or GIF file declares in its header, without decoding it.
bool pictureHeaderSize(const unsigned char* data, std::size_t size, int& width, int& height);

}  // namespace platform::common
