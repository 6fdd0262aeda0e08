// The overlay font: the platform's glyph bitmaps packed into one alpha texture, and
// printf-style printing as one batch of textured quads per line. The quads cover exactly the
// pixels glBitmap would set for the same glyphs at the current raster position, in the raster
// colour and at the raster depth, so a line looks as it would through per-glyph bitmaps at a
// fraction of the calls.
#include "gl/overlay_font.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 96;  // codes 32..127
constexpr int kCharHeight = 10;  // pixels, the character height (not the cell height)
constexpr int kTextCapacity = 256;
constexpr int kAtlasColumns = 16;

// Where a glyph's pixels sit relative to the raster position, and in the atlas.
struct AtlasGlyph {
  int width = 0, height = 0;  // 0 for a glyph without ink: it only advances
  float xOrigin = 0, yOrigin = 0, advance = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

char text[kTextCapacity];
GLuint atlasTexture = 0;  // 0 when there is no font
AtlasGlyph atlas[kGlyphCount];

// Two triangles per glyph: 6 vertices of (x, y, z) and (s, t).
GLfloat positions[kTextCapacity * 6 * 3];
GLfloat texCoords[kTextCapacity * 6 * 2];

int powerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

// Needs a current rendering context. A glyph the platform can't supply draws nothing and
// does not advance.
void buildOverlayFont() {
  deleteOverlayFont();
  std::vector<platform::GlyphBitmap> glyphs;
  platform::rasterizeGlyphs("arial", true, kCharHeight, kFirstCode, kGlyphCount, glyphs);

  // Cells one pixel larger than the largest glyph, so nearest sampling never reads a
  // neighbour; power-of-two sides for GL 1.1.
  int cellWidth = 1, cellHeight = 1;
  for (const platform::GlyphBitmap& g : glyphs) {
    cellWidth = std::max(cellWidth, g.width + 1);
    cellHeight = std::max(cellHeight, g.height + 1);
  }
  const int rows = (kGlyphCount + kAtlasColumns - 1) / kAtlasColumns;
  const int texWidth = powerOfTwoAtLeast(cellWidth * kAtlasColumns);
  const int texHeight = powerOfTwoAtLeast(cellHeight * rows);
  std::vector<GLubyte> alpha(static_cast<std::size_t>(texWidth * texHeight), 0);

  for (int i = 0; i < kGlyphCount; ++i) {
    AtlasGlyph& a = atlas[i];
    a = AtlasGlyph{};
    if (static_cast<std::size_t>(i) >= glyphs.size()) continue;
    const platform::GlyphBitmap& g = glyphs[static_cast<std::size_t>(i)];
    a.xOrigin = g.xOrigin, a.yOrigin = g.yOrigin, a.advance = g.advance;
    const int rowBytes = (g.width + 7) / 8;
    if (g.width <= 0 || g.height <= 0 ||
        g.bits.size() < static_cast<std::size_t>(rowBytes * g.height))
      continue;
    a.width = g.width, a.height = g.height;
    const int cellX = (i % kAtlasColumns) * cellWidth, cellY = (i / kAtlasColumns) * cellHeight;
    // Rows are bottom-up, most significant bit first: the layout glBitmap reads.
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.bits[static_cast<std::size_t>(row * rowBytes + col / 8)] & (0x80 >> (col % 8)))
          alpha[static_cast<std::size_t>((cellY + row) * texWidth + cellX + col)] = 255;
    a.s0 = static_cast<float>(cellX) / static_cast<float>(texWidth);
    a.s1 = static_cast<float>(cellX + g.width) / static_cast<float>(texWidth);
    a.t0 = static_cast<float>(cellY) / static_cast<float>(texHeight);
    a.t1 = static_cast<float>(cellY + g.height) / static_cast<float>(texHeight);
  }

  glPushAttrib(GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, texWidth, texHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               alpha.data());
  glPopClientAttrib();
  glPopAttrib();
}

// Formats into the 256-byte buffer; a longer line is cut to 255 characters rather than
// written past it. Like glBitmap, an invalid raster position draws nothing; unlike it, the
// raster position is left where the caller put it.
void printOverlay(const char* format, ...) {
  if (format == nullptr || atlasTexture == 0) return;
  va_list arguments;
  va_start(arguments, format);
  const int formatted = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (formatted <= 0) return;
  const int length = formatted < kTextCapacity ? formatted : kTextCapacity - 1;

  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (!valid) return;
  GLfloat raster[4], colour[4];
  GLint viewport[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
  glGetIntegerv(GL_VIEWPORT, viewport);

  // Window pixels to normalised device coordinates under identity matrices. Quad edges fall
  // on whole pixels, half a pixel from any pixel centre, so rounding here can't move them.
  const float toNdcX = 2.0f / static_cast<float>(viewport[2]);
  const float toNdcY = 2.0f / static_cast<float>(viewport[3]);
  const float z = raster[2] * 2.0f - 1.0f;  // back to the raster depth exactly
  // glBitmap's placement: the lower left corner at floor(raster - origin), with the small
  // bias Mesa adds, and the advance summed in floats.
  constexpr float kBias = 0.0001f;
  float x = raster[0];
  const float y = raster[1];
  int vertexCount = 0;
  for (int i = 0; i < length; ++i) {
    const int code = static_cast<unsigned char>(text[i]) - kFirstCode;
    if (code < 0 || code >= kGlyphCount) continue;  // glCallLists found no list there
    const AtlasGlyph& g = atlas[code];
    if (g.width > 0) {
      const float left = std::floor(x + kBias - g.xOrigin) - static_cast<float>(viewport[0]);
      const float bottom = std::floor(y + kBias - g.yOrigin) - static_cast<float>(viewport[1]);
      const float x0 = left * toNdcX - 1.0f, x1 = (left + static_cast<float>(g.width)) * toNdcX - 1.0f;
      const float y0 = bottom * toNdcY - 1.0f, y1 = (bottom + static_cast<float>(g.height)) * toNdcY - 1.0f;
      const GLfloat quad[6][5] = {{x0, y0, z, g.s0, g.t0}, {x1, y0, z, g.s1, g.t0},
                                  {x1, y1, z, g.s1, g.t1}, {x0, y0, z, g.s0, g.t0},
                                  {x1, y1, z, g.s1, g.t1}, {x0, y1, z, g.s0, g.t1}};
      for (const GLfloat* v : quad) {
        GLfloat* p = &positions[vertexCount * 3];
        GLfloat* t = &texCoords[vertexCount * 2];
        p[0] = v[0], p[1] = v[1], p[2] = v[2], t[0] = v[3], t[1] = v[4];
        ++vertexCount;
      }
    }
    x += g.advance;
  }
  if (vertexCount == 0) return;

  // Bitmap fragments take the raster colour and depth and pass the caller's depth test;
  // the texture only says which pixels are ink. The overlay is drawn untextured by the
  // scene's pictures: the textured build leaves texturing on with the last shed box's picture
  // bound, and the text stays white over every frame rather than taking that picture's tint.
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT |
               GL_TRANSFORM_BIT | GL_POLYGON_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);  // alpha = colour alpha × ink
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glColor4fv(colour);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

void deleteOverlayFont() {
  // Deleting again must not touch a texture that has since been given the same name.
  if (atlasTexture == 0) return;
  glDeleteTextures(1, &atlasTexture);
  atlasTexture = 0;
}
