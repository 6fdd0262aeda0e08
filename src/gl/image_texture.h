// Turns picture files into linearly filtered OpenGL textures, and the textured build's set of twelve.
#pragma once

#include <GL/gl.h>

#include <cmath>

// One texture name per image of the textured build's set; 0 until it is loaded.
struct TextureSlots {
  GLuint texLowres = 0, texPac = 0, texMap = 0, texBb1 = 0, texBb3 = 0, texBb2 = 0;
  GLuint texInfo[6] = {};
};
extern TextureSlots textures;

// Loads path (relative to folder, which ends in a separator, unless it contains "http://") into
// a new texture named into *slot; true on success, with the texture left bound.
bool loadImageTexture(const char* folder, const char* path, GLuint* slot);
// The largest texture side a picture is given, below GL_MAX_TEXTURE_SIZE when that is larger.
// The textures live as long as the window, and a software renderer keeps 4 bytes a texel for
// them: twelve pictures of an 8K screen's size would hold 1.2 GB at GL's own limit (16384 on
// Mesa), 200 MB at most at this one. The images the program ships are 512 pixels at most; a
// larger texture would add detail only where one surface fills most of a screen over 2048
// pixels wide.
constexpr int kMaxTextureSide = 2048;
// The power of two nearest to side on a logarithmic scale (182 rounds up to 256, 181 down to
// 128); a side above maxSide becomes maxSide itself. A side below 1 counts as 1.
inline int textureSide(int side, int maxSide) {
  if (side > maxSide) return maxSide;
  if (side < 1) side = 1;
  const double exponent = std::floor(std::log(static_cast<double>(side)) / std::log(2.0) + 0.5);
  return 1 << static_cast<int>(exponent);
}

struct TextureSetEntry {
  const char* path;
  GLuint* slot;
};
extern const TextureSetEntry textureSet[12];
// Loads the set from folder (the program's) in order, stopping at the first failure, whose path
// (as the set names it) goes to *failedPath when that is given; enables 2-D texturing when all
// loaded.
bool loadTextureSet(const char* folder, const char** failedPath = nullptr);
