// Decoded pictures kept between runs: a later start reads a compressed picture's pixels back
// instead of decoding the file again (the textured build's JPEGs took most of its start-up
// decoding). One file per picture in $XDG_CACHE_HOME/vantorel/pictures (~/.cache/... without
// it), named by a hash of the picture file's bytes and holding that hash and the file's length,
// so an entry can only stand for the very bytes it was decoded from. An entry that is damaged
// or doesn't match, or is not a regular file, counts as missing and is made again; a cache that
// can't be read or written only costs the decoding. The cache is used only while its folder and
// vantorel/ above it are the user's own and no one else may write to them. Used by the POSIX
// backends' picture loading.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::posix {

struct DecodedPixels {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = nullptr;  // from malloc: width * height * channels bytes, rows as decoded
};

// An entry starts with this header; the pixels follow, and nothing after them.
constexpr std::size_t kCacheHeaderBytes = 40;

// Whether a header and the entry's size in bytes make a whole, sound entry for a picture file
// of sourceLength bytes whose content hash is sourceHash; if so, the picture's size and
// component count come out in `size` (its pixels still null).
bool cacheHeaderFits(const unsigned char* header, std::uint64_t entryBytes,
                     std::uint64_t sourceLength, std::uint64_t sourceHash, DecodedPixels& size);

// The hash that names a picture file's entry.
std::uint64_t pictureContentHash(const unsigned char* data, std::size_t size);

// The pixels kept for the picture file whose bytes these are; false when there are none fit
// to use (then, once in a run, standard error says when the cache's folders are not private to
// the user). On success the caller owns out.pixels (free them with free()).
bool findCachedPicture(const unsigned char* source, std::size_t sourceSize, DecodedPixels& out);

// Keeps the pixels decoded from these picture file bytes for later runs. The entry appears
// whole or not at all, so a run started meanwhile never reads half of one.
void storeCachedPicture(const unsigned char* source, std::size_t sourceSize,
                        const DecodedPixels& picture);

}  // namespace platform::posix
