// Turns picture files into linearly filtered OpenGL textures, and loads the textured build's
// twelve images from the data and info folders beside the program.
#include "gl/image_texture.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

TextureSlots textures;

// The order matters: the set stops at the first image that fails, leaving later slots 0.
const TextureSetEntry textureSet[12] = {
    {"data\\lowres.bmp", &textures.texLowres}, {"data\\pac.bmp", &textures.texPac},
    {"data\\map.bmp", &textures.texMap},       {"data\\bb1.jpg", &textures.texBb1},
    {"data\\bb3.gif", &textures.texBb3},       {"data\\bb2.jpg", &textures.texBb2},
    {"info\\1.jpg", &textures.texInfo[0]},     {"info\\2.jpg", &textures.texInfo[1]},
    {"info\\3.jpg", &textures.texInfo[2]},     {"info\\4.jpg", &textures.texInfo[3]},
    {"info\\5.jpg", &textures.texInfo[4]},     {"info\\6.jpg", &textures.texInfo[5]},
};

namespace {

// A picture drawn into a power-of-two bitmap, red, green, blue, 255, waiting for its upload.
struct DecodedImage {
  platform::Bitmap* bitmap = nullptr;
  unsigned char* bits = nullptr;
  int width = 0, height = 0;                // the bitmap's, the texture's sides
  int pictureWidth = 0, pictureHeight = 0;  // the picture's own
};

// Reads folder + path and draws it into a bitmap of texture sides no larger than maxSide;
// false (with nothing held) when the path does not fit or the picture does not load. Touches
// no GL: the set's pictures are decoded on a second thread while the window is being made.
bool decodeImage(const char* folder, const char* path, int maxSide, DecodedImage& image) {
  if (!folder || !path) return false;

  // A URL is handed on as it is; anything else is relative to the program's folder. A path
  // that would not fit the buffer fails the load rather than being cut short.
  char szPath[platform::kPathCapacity + 1];
  const int length = std::strstr(path, "http://")
                         ? std::snprintf(szPath, sizeof szPath, "%s", path)
                         : std::snprintf(szPath, sizeof szPath, "%s%s", folder, path);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof szPath) return false;

  platform::Picture* pPicture = platform::loadPicture(szPath);
  if (!pPicture) return false;

  platform::getPictureSize(pPicture, image.pictureWidth, image.pictureHeight);
  image.width = textureSide(image.pictureWidth, maxSide);
  image.height = textureSide(image.pictureHeight, maxSide);

  image.bitmap = platform::createBitmap(image.width, image.height, &image.bits);
  if (!image.bitmap) {
    platform::releasePicture(pPicture);
    return false;
  }
  platform::renderPicture(pPicture, image.bitmap);
  // The decoded picture (an 8K one is 100 MB) is not needed once it is drawn: it goes before
  // GL takes its own copy of the bitmap.
  platform::releasePicture(pPicture);

  // Blue, green, red, unused becomes red, green, blue, 255, in the bitmap's own memory.
  const std::size_t pixelCount =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    unsigned char* pixel = image.bits + i * 4;
    std::swap(pixel[0], pixel[2]);
    pixel[3] = 255;
  }
  return true;
}

void releaseImage(DecodedImage& image) {
  platform::deleteBitmap(image.bitmap);
  image = {};
}

// Hands the bitmap to GL as a new texture named into *slot, left bound, and releases it.
void uploadImage(DecodedImage& image, GLuint* slot) {
  // Row 0 of the bitmap is the picture's bottom row, so t = 0 is the bottom edge. Internal
  // format 3 keeps red, green and blue only.
  glGenTextures(1, slot);
  glBindTexture(GL_TEXTURE_2D, *slot);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.bits);
  releaseImage(image);
}

int largestTextureSide() {
  GLint glMaxTexDim = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaxTexDim);
  return glMaxTexDim < kMaxTextureSide ? glMaxTexDim : kMaxTextureSide;
}

constexpr int kSetSize = sizeof textureSet / sizeof textureSet[0];

// The set's decoding on its own thread. The thread decodes in the set's order and stops at
// the first picture that fails, so `decoded` pictures are ready once it has been joined.
// Before the context exists GL's own limit is unknown: the pictures are sized for
// kMaxTextureSide and one that GL's limit would size otherwise is decoded again at upload.
struct SetDecoding {
  std::thread worker;
  std::atomic<bool> abandoned{false};
  std::string folder;
  DecodedImage images[kSetSize];
  int decoded = 0;
};
SetDecoding decoding;

void decodeSet() {
  for (const TextureSetEntry& entry : textureSet) {
    if (decoding.abandoned) return;
    if (!decodeImage(decoding.folder.c_str(), entry.path, kMaxTextureSide,
                     decoding.images[decoding.decoded]))
      return;
    ++decoding.decoded;
  }
}

}  // namespace

// Needs a current GL context. The picture, the bitmap and the path live only for this call
// and are released on every path; only the texture outlives it.
bool loadImageTexture(const char* folder, const char* path, GLuint* slot) {
  if (!slot) return false;
  DecodedImage image;
  if (!decodeImage(folder, path, largestTextureSide(), image)) return false;
  uploadImage(image, slot);
  return true;
}

void startTextureSetDecoding(const char* folder) {
  stopTextureSetDecoding();
  decoding.folder = folder ? folder : "";
  decoding.abandoned = false;
  decoding.worker = std::thread(decodeSet);
}

void stopTextureSetDecoding() {
  decoding.abandoned = true;
  if (decoding.worker.joinable()) decoding.worker.join();
  for (DecodedImage& image : decoding.images) releaseImage(image);
  decoding.decoded = 0;
}

bool loadTextureSet(const char* folder) {
  if (!decoding.worker.joinable() || decoding.folder != (folder ? folder : ""))
    startTextureSetDecoding(folder);
  decoding.worker.join();
  const int maxSide = largestTextureSide();
  bool loaded = true;
  for (int i = 0; i < kSetSize && loaded; ++i) {
    DecodedImage& image = decoding.images[i];
    if (i >= decoding.decoded) {
      loaded = false;
    } else if (textureSide(image.pictureWidth, maxSide) != image.width ||
               textureSide(image.pictureHeight, maxSide) != image.height) {
      releaseImage(image);
      loaded = loadImageTexture(folder, textureSet[i].path, textureSet[i].slot);
    } else {
      uploadImage(image, textureSet[i].slot);
    }
  }
  stopTextureSetDecoding();
  if (loaded) glEnable(GL_TEXTURE_2D);
  return loaded;
}
