// The overlay font: one glBitmap display list per printable ASCII code, made from the
// platform's glyph bitmaps, and printf-style printing through those lists.
#include "gl/overlay_font.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "gl/gl_window.h"
#include "platform/platform.h"

namespace {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 96;  // codes 32..127
constexpr int kCharHeight = 10;  // pixels, the character height (not the cell height)
constexpr int kTextCapacity = 256;

char text[kTextCapacity];
// True from building the lists until they are deleted. Printing with deleted names would
// call whatever lists later reuse them, so printing checks this instead of trusting names.
bool fontLive = false;

}  // namespace

// Needs a current rendering context. A glyph the platform can't supply gets an empty list,
// so printing it draws nothing.
void buildOverlayFont() {
  presentation.fontListBase = glGenLists(kGlyphCount);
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
  static const GLubyte kNoBits[1] = {0};  // a blank glyph still gets a real pointer
  for (int i = 0; i < kGlyphCount; ++i) {
    glNewList(presentation.fontListBase + static_cast<GLuint>(i), GL_COMPILE);
    if (static_cast<std::size_t>(i) < glyphs.size()) {
      const platform::GlyphBitmap& glyph = glyphs[static_cast<std::size_t>(i)];
      const bool hasBits = glyph.width > 0 && glyph.height > 0 && !glyph.bits.empty();
      glBitmap(hasBits ? glyph.width : 0, hasBits ? glyph.height : 0, glyph.xOrigin,
               glyph.yOrigin, glyph.advance, 0.0f, hasBits ? glyph.bits.data() : kNoBits);
    }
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
  // Unsigned arithmetic: base - 32 + code names the code's list even when the base is small.
  glListBase(presentation.fontListBase - static_cast<GLuint>(kFirstCode));
  glCallLists(length, GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

void deleteOverlayFont() {
  // Deleting again must not touch lists that have since been given the same names.
  if (!fontLive) return;
  glDeleteLists(presentation.fontListBase, kGlyphCount);
  fontLive = false;
}
