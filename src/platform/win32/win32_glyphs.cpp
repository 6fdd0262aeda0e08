// The overlay font on Win32: GDI's one-bit glyph bitmaps, completed from the glyph outlines
// where they are cut short. Wine's bitmaps stop at the font's descent, without the last row of
// the tails of g, p and brackets; and its wglUseFontBitmaps compiles the space as a bitmap
// without pixels, which Mesa rejects, so the portable code compiles the lists itself.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/platform.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

// The overlay's font: a character height (not cell height) of charHeight, TrueType where
// there is one.
HFONT createFont(const char* face, bool bold, int charHeight) {
  return CreateFontA(-charHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                     face);
}

// Outline coordinates in 1/64 pixel, as short integers the rasteriser takes.
constexpr float kSubpixels = 64.0f;

short subpixels(FIXED value) {
  return static_cast<short>(std::lround((value.value + value.fract / 65536.0) * kSubpixels));
}

stbtt_vertex vertex(unsigned char type, short x, short y, short cx = 0, short cy = 0) {
  stbtt_vertex v = {};
  v.type = type;
  v.x = x;
  v.y = y;
  v.cx = cx;
  v.cy = cy;
  return v;
}

// GDI's native outline (TTPOLYGONHEADER records of lines and quadratic B-splines, y up from
// the baseline, each contour closed back to its start) as move, line and curve vertices.
std::vector<stbtt_vertex> outlineVertices(const std::vector<BYTE>& outline) {
  std::vector<stbtt_vertex> vertices;
  std::size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= outline.size()) {
    const auto* header = reinterpret_cast<const TTPOLYGONHEADER*>(&outline[at]);
    const std::size_t end = at + header->cb;
    if (header->cb < sizeof(TTPOLYGONHEADER) || end > outline.size()) break;
    vertices.push_back(
        vertex(STBTT_vmove, subpixels(header->pfxStart.x), subpixels(header->pfxStart.y)));
    std::size_t part = at + sizeof(TTPOLYGONHEADER);
    while (part + sizeof(TTPOLYCURVE) <= end) {
      const auto* curve = reinterpret_cast<const TTPOLYCURVE*>(&outline[part]);
      const int points = curve->cpfx;
      const POINTFX* p = curve->apfx;
      if (curve->wType == TT_PRIM_LINE) {
        for (int i = 0; i < points; ++i)
          vertices.push_back(vertex(STBTT_vline, subpixels(p[i].x), subpixels(p[i].y)));
      } else {
        // A B-spline: between two control points lies an implied on-curve point midway;
        // the last point is on the curve.
        for (int i = 0; i + 1 < points; ++i) {
          const short cx = subpixels(p[i].x), cy = subpixels(p[i].y);
          const bool last = i + 2 == points;
          const short x = last ? subpixels(p[i + 1].x)
                               : static_cast<short>((cx + subpixels(p[i + 1].x)) / 2);
          const short y = last ? subpixels(p[i + 1].y)
                               : static_cast<short>((cy + subpixels(p[i + 1].y)) / 2);
          vertices.push_back(vertex(STBTT_vcurve, x, y, cx, cy));
        }
      }
      part += sizeof(TTPOLYCURVE) + (points > 0 ? points - 1 : 0) * sizeof(POINTFX);
    }
    at = end;
  }
  return vertices;
}

// Lit pixels of a glyph, x to the right of its origin and y up from its baseline (a pixel at y
// covers y..y+1).
using Pixels = std::vector<POINT>;

// The outline filled: a pixel is lit when at least half of it is covered, as a pixel-centre
// fill lights it for the straight edges that hinting puts on the grid.
Pixels fillOutline(std::vector<stbtt_vertex>& vertices) {
  Pixels lit;
  int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
  for (const stbtt_vertex& v : vertices) {
    minX = std::min<int>(minX, v.x), maxX = std::max<int>(maxX, v.x);
    minY = std::min<int>(minY, v.y), maxY = std::max<int>(maxY, v.y);
    if (v.type == STBTT_vcurve) {  // a curve stays inside the hull of its control points
      minX = std::min<int>(minX, v.cx), maxX = std::max<int>(maxX, v.cx);
      minY = std::min<int>(minY, v.cy), maxY = std::max<int>(maxY, v.cy);
    }
  }
  const int x0 = static_cast<int>(std::floor(minX / kSubpixels));
  const int x1 = static_cast<int>(std::ceil(maxX / kSubpixels));
  const int y0 = static_cast<int>(std::floor(minY / kSubpixels));
  const int y1 = static_cast<int>(std::ceil(maxY / kSubpixels));
  const int width = x1 - x0, height = y1 - y0;
  if (vertices.empty() || width <= 0 || height <= 0) return lit;
  std::vector<unsigned char> coverage(static_cast<std::size_t>(width * height), 0);
  stbtt__bitmap target = {width, height, width, coverage.data()};
  // The coverage's rows run top-down from y1 (the rasteriser flips y).
  stbtt_Rasterize(&target, 0.1f, vertices.data(), static_cast<int>(vertices.size()),
                  1 / kSubpixels, 1 / kSubpixels, 0, 0, x0, -y1, 1, nullptr);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      if (coverage[static_cast<std::size_t>(row * width + x)] >= 128)
        lit.push_back({x0 + x, y1 - 1 - row});
  return lit;
}

// The glyph's pixels from GDI's native (hinted) outline; empty for a blank glyph.
Pixels outlinePixels(HDC hdc, UINT code, const MAT2& identity) {
  GLYPHMETRICS metrics = {};
  const DWORD size = GetGlyphOutlineA(hdc, code, GGO_NATIVE, &metrics, 0, nullptr, &identity);
  if (size == GDI_ERROR || size == 0) return {};
  std::vector<BYTE> outline(size, 0);
  if (GetGlyphOutlineA(hdc, code, GGO_NATIVE, &metrics, size, outline.data(), &identity) ==
      GDI_ERROR)
    return {};
  std::vector<stbtt_vertex> vertices = outlineVertices(outline);
  return fillOutline(vertices);
}

// The glyph's pixels from GDI's one-bit bitmap, and the lowest row that bitmap covers.
Pixels bitmapPixels(HDC hdc, UINT code, const MAT2& identity, GLYPHMETRICS& metrics,
                    int& bottom) {
  Pixels lit;
  bottom = 0;
  const DWORD size = GetGlyphOutlineA(hdc, code, GGO_BITMAP, &metrics, 0, nullptr, &identity);
  if (size == GDI_ERROR || size == 0) return lit;
  std::vector<BYTE> buffer(size, 0);
  if (GetGlyphOutlineA(hdc, code, GGO_BITMAP, &metrics, size, buffer.data(), &identity) ==
      GDI_ERROR)
    return lit;
  // Rows run top-down from the glyph origin's y, each padded to four bytes.
  const int width = static_cast<int>(metrics.gmBlackBoxX);
  const int height = static_cast<int>(metrics.gmBlackBoxY);
  const int pitch = ((width + 31) / 32) * 4;
  if (static_cast<std::size_t>(pitch * height) > buffer.size()) return lit;
  const int left = metrics.gmptGlyphOrigin.x, top = metrics.gmptGlyphOrigin.y;
  bottom = top - height;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      if (buffer[static_cast<std::size_t>(row * pitch + x / 8)] & (0x80 >> (x % 8)))
        lit.push_back({left + x, top - 1 - row});
  return lit;
}

// The pixels as glBitmap's glyph: rows bottom-up, padded to whole bytes.
void toGlyph(const Pixels& lit, GlyphBitmap& glyph) {
  if (lit.empty()) return;
  LONG minX = lit[0].x, maxX = lit[0].x, minY = lit[0].y, maxY = lit[0].y;
  for (const POINT& p : lit) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  glyph.width = static_cast<int>(maxX - minX + 1);
  glyph.height = static_cast<int>(maxY - minY + 1);
  glyph.xOrigin = static_cast<float>(-minX);
  glyph.yOrigin = static_cast<float>(-minY);
  const int pitch = (glyph.width + 7) / 8;
  glyph.bits.assign(static_cast<std::size_t>(pitch * glyph.height), 0);
  for (const POINT& p : lit) {
    const int x = static_cast<int>(p.x - minX), row = static_cast<int>(p.y - minY);
    glyph.bits[static_cast<std::size_t>(row * pitch + x / 8)] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
}

}  // namespace

bool rasterizeGlyphs(const char* face, bool bold, int charHeight, int first, int count,
                     std::vector<GlyphBitmap>& out) {
  out.clear();
  if (!face || charHeight <= 0 || count <= 0) return false;
  const HDC hdc = CreateCompatibleDC(nullptr);
  if (!hdc) return false;
  const HFONT font = createFont(face, bold, charHeight);
  if (!font) {
    DeleteDC(hdc);
    return false;
  }
  const HGDIOBJ previous = SelectObject(hdc, font);
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    GlyphBitmap& glyph = out[static_cast<std::size_t>(i)];
    const UINT code = static_cast<UINT>(first + i);
    GLYPHMETRICS metrics = {};
    int bottom = 0;
    Pixels lit = bitmapPixels(hdc, code, identity, metrics, bottom);
    glyph.advance = static_cast<float>(metrics.gmCellIncX);
    // The rows the bitmap lacks below its last one come from the outline; a complete bitmap
    // (Windows' own) leaves nothing there to add.
    const bool noBitmap = lit.empty();
    for (const POINT& p : outlinePixels(hdc, code, identity))
      if (noBitmap || p.y < bottom) lit.push_back(p);
    toGlyph(lit, glyph);  // a blank glyph (space) only advances
  }
  SelectObject(hdc, previous);
  DeleteObject(font);
  DeleteDC(hdc);
  return true;
}

}  // namespace platform
