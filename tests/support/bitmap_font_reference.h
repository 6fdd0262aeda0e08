// The overlay's pixels as glBitmap draws them: one display list per glyph from the platform's
// bitmaps, called once per character at the raster position, with texturing off as the overlay
// draws. The reference the overlay font's textured quads are compared with, byte for byte.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

class BitmapFontReference {
 public:
  BitmapFontReference() {
    std::vector<platform::GlyphBitmap> glyphs;
    platform::rasterizeGlyphs("arial", true, 10, 32, 96, glyphs);
    base_ = glGenLists(96);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    static const GLubyte kNoBits[1] = {0};
    for (std::size_t i = 0; i < 96; ++i) {
      glNewList(base_ + static_cast<GLuint>(i), GL_COMPILE);
      if (i < glyphs.size()) {
        const platform::GlyphBitmap& g = glyphs[i];
        const bool hasBits = g.width > 0 && g.height > 0 && !g.bits.empty();
        glBitmap(hasBits ? g.width : 0, hasBits ? g.height : 0, g.xOrigin, g.yOrigin, g.advance,
                 0.0f, hasBits ? g.bits.data() : kNoBits);
      }
      glEndList();
    }
    glPopClientAttrib();
  }
  ~BitmapFontReference() { glDeleteLists(base_, 96); }
  BitmapFontReference(const BitmapFontReference&) = delete;
  BitmapFontReference& operator=(const BitmapFontReference&) = delete;

  // Draws the line as it stands (no formatting, no cut) from the current raster position,
  // untextured whatever picture is bound.
  void print(const std::string& line) const {
    glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glListBase(base_ - 32);
    glCallLists(static_cast<GLsizei>(line.size()), GL_UNSIGNED_BYTE, line.data());
    glPopAttrib();
  }

 private:
  GLuint base_ = 0;
};

}  // namespace testsupport
