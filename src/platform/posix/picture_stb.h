// The backends' picture decoder (stb), reachable from memory as well as from a file, so the
// fuzz targets can feed it directly. Used by the POSIX backends and the fuzz targets.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace platform::posix {

// The most pixels a picture may have: 2^25, more than an 8K screen's 7680 x 4320, 128 MiB
// decoded. A header may promise far more than that in a few bytes.
constexpr long long kMaxPicturePixels = 1LL << 25;
// A compressed picture (JPEG, GIF) may declare at most this many pixels for each byte of its
// file, well above what either format's coding can reach.
constexpr long long kMaxPixelsPerByte = 4096;

// Decodes a whole BMP, JPEG or GIF file held in memory; null when the data is none of them,
// is damaged, ends before the picture does, or fails pictureSizeFits.
Picture* decodePicture(const unsigned char* data, std::size_t size);

// Whether the picture the header declares may be decoded, judged before any pixel memory is
// taken: at most kMaxPicturePixels; no more pixels than the file's bytes can hold (a BMP's
// rows are all in the file; JPEG and GIF within kMaxPixelsPerByte); and a JPEG has scan data.
bool pictureSizeFits(const unsigned char* data, std::size_t size);

// The pixel size a BMP, JPEG or GIF file declares in its header, without decoding it.
bool pictureHeaderSize(const unsigned char* data, std::size_t size, int& width, int& height);

}  // namespace platform::posix
