// Turns picture files into linearly filtered OpenGL textures, and loads the textured build's
// twelve images from the data and info folders beside the program.
#include "gl/image_texture.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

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

// Needs a current GL context. The picture, the bitmap and the path live only for this call
// and are released on every path; only the texture outlives it.
bool loadImageTexture(const char* folder, const char* path, GLuint* slot) {
  if (!folder || !path || !slot) return false;

  // A URL is handed on as it is; anything else is relative to the program's folder. A path
  // that would not fit the buffer fails the load rather than being cut short.
  char szPath[platform::kPathCapacity + 1];
  const int length = std::strstr(path, "http://")
                         ? std::snprintf(szPath, sizeof szPath, "%s", path)
                         : std::snprintf(szPath, sizeof szPath, "%s%s", folder, path);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof szPath) return false;

  platform::Picture* pPicture = platform::loadPicture(szPath);
  if (!pPicture) return false;

  GLint glMaxTexDim = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaxTexDim);
  const int maxSide = glMaxTexDim < kMaxTextureSide ? glMaxTexDim : kMaxTextureSide;
  int width = 0, height = 0;
  platform::getPictureSize(pPicture, width, height);
  width = textureSide(width, maxSide);
  height = textureSide(height, maxSide);

  unsigned char* pBits = nullptr;
  platform::Bitmap* bitmap = platform::createBitmap(width, height, &pBits);
  if (!bitmap) {
    platform::releasePicture(pPicture);
    return false;
  }
  platform::renderPicture(pPicture, bitmap);
  // The decoded picture (an 8K one is 100 MB) is not needed once it is drawn: it goes before
  // GL takes its own copy of the bitmap.
  platform::releasePicture(pPicture);

  // Row 0 of the bitmap is the picture's bottom row, so t = 0 is the bottom edge. The bitmap's
  // pixels are blue, green, red, unused, which GL takes as they are (the BGRA extension is
  // part of every OpenGL 1.1 we run on); internal format 3 keeps red, green and blue only, so
  // the unused byte is never read.
  glGenTextures(1, slot);
  glBindTexture(GL_TEXTURE_2D, *slot);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pBits);

  platform::deleteBitmap(bitmap);
  return true;
}

bool loadTextureSet(const char* folder, const char** failedPath) {
  for (const TextureSetEntry& entry : textureSet) {
    if (!loadImageTexture(folder, entry.path, entry.slot)) {
      if (failedPath) *failedPath = entry.path;
      return false;
    }
  }
  glEnable(GL_TEXTURE_2D);
  return true;
}
