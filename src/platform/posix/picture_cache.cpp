// The decoded-picture cache: entries are a 40-byte header (a magic, the picture file's length
// and content hash, the width, height and component count, all little-endian) and the pixels.
#include "platform/posix/picture_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/file_io.h"
#include "platform/posix/picture_stb.h"

namespace platform::posix {
namespace {

constexpr unsigned char kMagic[8] = {'V', 'N', 'T', 'R', 'P', 'X', '0', '1'};

std::uint64_t readLittleEndian(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

void writeLittleEndian(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// $XDG_CACHE_HOME/vantorel (~/.cache/vantorel), the folder of the cache's folder; empty with
// no home.
std::string programCacheFolder() {
  const std::string base = userBaseFolder("XDG_CACHE_HOME", ".cache");
  return base.empty() ? base : base + "/vantorel";
}

// $XDG_CACHE_HOME/vantorel/pictures (~/.cache/vantorel/pictures); empty with no home.
std::string cacheFolder() {
  const std::string parent = programCacheFolder();
  return parent.empty() ? parent : parent + "/pictures";
}

// Whether a folder, as opened, is the user's own and no one else may write to it. Said once
// on standard error when it is not, so that a user learns why every start decodes again.
bool folderIsPrivate(int fd, const std::string& path) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  const char* why = nullptr;
  if (info.st_uid != geteuid()) why = "belongs to another user";
  else if (info.st_mode & (S_IWGRP | S_IWOTH)) why = "can be written by others than its owner";
  if (!why) return true;
  static bool reported = false;  // one line for the run, not one for each picture
  if (!reported) {
    reported = true;
    std::fprintf(stderr, "vantorel: %s %s: the pictures are decoded, not taken from it\n",
                 path.c_str(), why);
  }
  return false;
}

// The cache's folder opened for reading entries, or -1 when there is none to trust. Anyone can
// compute a shipped picture's hash from the public files: in a folder someone else can write
// to, they could plant the pixels a locked screen shows. So the folder and the vantorel/ folder
// above it must both be the user's own and writable by the user alone (as ssh asks of ~/.ssh).
// The checks are made on the folders as opened, and entries are opened below them, so a folder
// swapped in after the check is never read from.
int openTrustedCacheFolder() {
  const std::string parent = programCacheFolder();
  if (parent.empty()) return -1;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return -1;
  int fd = -1;
  if (folderIsPrivate(parentFd, parent)) {
    fd = openat(parentFd, "pictures", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !folderIsPrivate(fd, parent + "/pictures")) {
      close(fd);
      fd = -1;
    }
  }
  close(parentFd);
  return fd;
}

// Makes the folder and any missing parents, private to the user; false when it can't be had.
bool makeFolder(const std::string& folder) {
  std::string failedPart;
  struct stat info {};
  return makeMissingFolders(folder, failedPart) && stat(folder.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

// An entry's file name in the cache's folder.
std::string entryName(std::uint64_t hash) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

std::uint64_t pictureContentHash(const unsigned char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // 64-bit FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
  return hash;
}

bool cacheHeaderFits(const unsigned char* header, std::uint64_t entryBytes,
                     std::uint64_t sourceLength, std::uint64_t sourceHash, DecodedPixels& size) {
  if (!header || entryBytes < kCacheHeaderBytes) return false;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  if (readLittleEndian(header + 8, 8) != sourceLength) return false;
  if (readLittleEndian(header + 16, 8) != sourceHash) return false;
  const std::uint64_t width = readLittleEndian(header + 24, 4);
  const std::uint64_t height = readLittleEndian(header + 28, 4);
  const std::uint64_t channels = readLittleEndian(header + 32, 4);
  if (readLittleEndian(header + 36, 4) != 0) return false;
  if (width == 0 || height == 0 || channels < 1 || channels > 4) return false;
  if (width > static_cast<std::uint64_t>(kMaxPicturePixels) ||
      height > static_cast<std::uint64_t>(kMaxPicturePixels) ||
      width * height > static_cast<std::uint64_t>(kMaxPicturePixels))
    return false;
  if (entryBytes != kCacheHeaderBytes + width * height * channels) return false;
  size.width = static_cast<int>(width);
  size.height = static_cast<int>(height);
  size.channels = static_cast<int>(channels);
  size.pixels = nullptr;
  return true;
}

bool findCachedPicture(const unsigned char* source, std::size_t sourceSize, DecodedPixels& out) {
  if (!source) return false;
  const int folderFd = openTrustedCacheFolder();
  if (folderFd < 0) return false;
  const std::uint64_t hash = pictureContentHash(source, sourceSize);
  // An entry is a regular file of its own: a link is never followed, a FIFO never waited on.
  const int fd = openat(folderFd, entryName(hash).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  close(folderFd);
  if (fd < 0) return false;
  struct stat info {};
  unsigned char header[kCacheHeaderBytes];
  DecodedPixels found;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            readExactly(fd, header, sizeof header) &&
            cacheHeaderFits(header, static_cast<std::uint64_t>(info.st_size), sourceSize, hash, found);
  if (ok) {
    const std::size_t bytes = static_cast<std::size_t>(info.st_size) - kCacheHeaderBytes;
    found.pixels = static_cast<unsigned char*>(std::malloc(bytes));
    ok = found.pixels && readExactly(fd, found.pixels, bytes);
    if (!ok) std::free(found.pixels);
  }
  close(fd);
  if (ok) out = found;
  return ok;
}

void storeCachedPicture(const unsigned char* source, std::size_t sourceSize,
                        const DecodedPixels& picture) {
  if (!source || !picture.pixels || picture.width <= 0 || picture.height <= 0 ||
      picture.channels < 1 || picture.channels > 4)
    return;
  const std::string folder = cacheFolder();
  if (folder.empty() || !makeFolder(folder)) return;
  // Nothing is kept where it would never be read back.
  const int folderFd = openTrustedCacheFolder();
  if (folderFd < 0) return;
  close(folderFd);
  const std::uint64_t hash = pictureContentHash(source, sourceSize);
  unsigned char header[kCacheHeaderBytes] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  writeLittleEndian(header + 8, sourceSize, 8);
  writeLittleEndian(header + 16, hash, 8);
  writeLittleEndian(header + 24, static_cast<std::uint64_t>(picture.width), 4);
  writeLittleEndian(header + 28, static_cast<std::uint64_t>(picture.height), 4);
  writeLittleEndian(header + 32, static_cast<std::uint64_t>(picture.channels), 4);
  const std::size_t pixelBytes = static_cast<std::size_t>(picture.width) *
                                 static_cast<std::size_t>(picture.height) *
                                 static_cast<std::size_t>(picture.channels);

  // Written under a name of its own, then renamed over the entry's in one step.
  std::string temporary = folder + "/.new-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return;
  const bool written = writeAll(fd, header, sizeof header) &&
                       writeAll(fd, picture.pixels, pixelBytes);
  const bool closed = close(fd) == 0;
  if (!written || !closed ||
      rename(temporary.c_str(), (folder + "/" + entryName(hash)).c_str()) != 0)
    unlink(temporary.c_str());
}

}  // namespace platform::posix
