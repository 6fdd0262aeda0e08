// The overlay font on Win32: a GDI font made into WGL bitmap display lists, and the same font's
// glyphs as bitmaps for callers that compile lists themselves.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

// The font of the overlay: a character height (not cell height) of charHeight, antialiased
// TrueType where there is one.
HFONT createFont(const char* face, bool bold, int charHeight) {
  return CreateFontA(-charHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                     face);
}

}  // namespace

bool buildGlyphLists(DeviceContext dc, const char* face, bool bold, int charHeight, int first,
                     int count, unsigned listBase) {
  const HDC hdc = reinterpret_cast<HDC>(dc);
  if (!hdc) return false;
  const HFONT font = createFont(face, bold, charHeight);
  const HGDIOBJ previous = SelectObject(hdc, font);
  wglUseFontBitmapsA(hdc, static_cast<DWORD>(first), static_cast<DWORD>(count), listBase);
  SelectObject(hdc, previous);
  DeleteObject(font);
  return true;
}

bool rasterizeGlyphs(const char* face, bool bold, int charHeight, int first, int count,
                     std::vector<GlyphBitmap>& out) {
  out.clear();
  const HDC hdc = CreateCompatibleDC(nullptr);
  if (!hdc) return false;
  const HFONT font = createFont(face, bold, charHeight);
  if (!font) {
    DeleteDC(hdc);
    return false;
  }
  const HGDIOBJ previous = SelectObject(hdc, font);
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::vector<BYTE> buffer;
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    GlyphBitmap& glyph = out[static_cast<std::size_t>(i)];
    GLYPHMETRICS metrics = {};
    const UINT code = static_cast<UINT>(first + i);
    const DWORD size = GetGlyphOutlineA(hdc, code, GGO_BITMAP, &metrics, 0, nullptr, &identity);
    glyph.advance = static_cast<float>(metrics.gmCellIncX);
    if (size == GDI_ERROR || size == 0) continue;  // a blank glyph (space) only advances
    buffer.assign(size, 0);
    if (GetGlyphOutlineA(hdc, code, GGO_BITMAP, &metrics, size, buffer.data(), &identity) ==
        GDI_ERROR)
      continue;
    glyph.width = static_cast<int>(metrics.gmBlackBoxX);
    glyph.height = static_cast<int>(metrics.gmBlackBoxY);
    glyph.xOrigin = static_cast<float>(-metrics.gmptGlyphOrigin.x);
    glyph.yOrigin = static_cast<float>(glyph.height - metrics.gmptGlyphOrigin.y);
    // GDI's rows run top-down, each padded to four bytes; ours run bottom-up, padded to one.
    const int sourcePitch = ((glyph.width + 31) / 32) * 4;
    const int pitch = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(pitch * glyph.height), 0);
    for (int row = 0; row < glyph.height; ++row)
      std::memcpy(&glyph.bits[static_cast<std::size_t>((glyph.height - 1 - row) * pitch)],
                  &buffer[static_cast<std::size_t>(row * sourcePitch)],
                  static_cast<std::size_t>(pitch));
  }
  SelectObject(hdc, previous);
  DeleteObject(font);
  DeleteDC(hdc);
  return true;
}

}  // namespace platform
