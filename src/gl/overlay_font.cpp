// The overlay font: one glBitmap display list per printable ASCII code, made from the
// platform's glyph bitmaps, and printf-style printing through those lists.
#include "gl/overlay_font.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

GLuint fontListBase = 0;

namespace {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 96;   // codes 32..127 carry glyphs
constexpr int kListCount = 256;   // one list for every byte value
constexpr int kCharHeight = 10;   // pixels, the character height (not the cell height)
constexpr int kTextCapacity = 256;

char text[kTextCapacity];
// True from building the lists until they are deleted. Printing with deleted names would
// call whatever lists later reuse them, so printing checks this instead of trusting names.
bool fontLive = false;

GLuint firstList() { return fontListBase - static_cast<GLuint>(kFirstCode); }

}  // namespace

// Needs a current rendering context. The lists come in one block of 256, one per byte value,
// starting at fontListBase - 32 (the list base printing uses), so that any byte of a line
// names a list of the font and never another list of the program: codes 32..127 hold glyphs,
// every other code a blank one-pixel bitmap that does not move the raster position. A glyph
// the platform can't supply is blank too.
void buildOverlayFont() {
  fontListBase = glGenLists(kListCount) + static_cast<GLuint>(kFirstCode);
  fontLive = true;
  std::vector<platform::GlyphBitmap> glyphs;
  platform::rasterizeGlyphs("arial", true, kCharHeight, kFirstCode, kGlyphCount, glyphs);

  // glBitmap copies the bitmap into the list when it is compiled, reading rows with the
  // unpack state of that moment: rows are packed to whole bytes.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  static const GLubyte kBlank[1] = {0};
  for (int code = 0; code < kListCount; ++code) {
    const int glyphIndex = code - kFirstCode;
    const platform::GlyphBitmap* glyph =
        glyphIndex >= 0 && static_cast<std::size_t>(glyphIndex) < glyphs.size()
            ? &glyphs[static_cast<std::size_t>(glyphIndex)]
            : nullptr;
    const bool hasBits = glyph && glyph->width > 0 && glyph->height > 0 && !glyph->bits.empty();
    glNewList(firstList() + static_cast<GLuint>(code), GL_COMPILE);
    if (hasBits)
      glBitmap(glyph->width, glyph->height, glyph->xOrigin, glyph->yOrigin, glyph->advance, 0.0f,
               glyph->bits.data());
    else
      glBitmap(1, 1, 0.0f, 0.0f, glyph ? glyph->advance : 0.0f, 0.0f, kBlank);
    glEndList();
  }
  glPopClientAttrib();
}

// Formats into the 256-byte buffer; a longer line is cut to 255 characters rather than
// written past it.
void printOverlay(const char* format, ...) {
  if (format == nullptr || !fontLive) return;
  va_list arguments;
  va_start(arguments, format);
  const int formatted = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (formatted <= 0) return;
  const int length = formatted < kTextCapacity ? formatted : kTextCapacity - 1;

  glPushAttrib(GL_LIST_BIT);
  glListBase(firstList());  // each byte of the text selects its own list
  glCallLists(length, GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

void deleteOverlayFont() {
  // Deleting again must not touch lists that have since been given the same names.
  if (!fontLive) return;
  glDeleteLists(firstList(), kListCount);
  fontLive = false;
}
