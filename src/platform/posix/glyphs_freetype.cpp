// Bitmap glyphs for the overlay font on Linux: fontconfig finds the face (Arial-like faces
// resolve to a metric-compatible one such as Liberation Sans), FreeType renders it in mono.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// The file and face index that fontconfig picks for the family and weight; false when it
// offers no font file at all.
bool findFontFile(const char* family, bool bold, std::string& file, int& index) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (found) {
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

// Copies FreeType's top-down mono bitmap into glBitmap's layout: rows bottom-up, each
// padded to whole bytes, most significant bit first.
void copyMonoBitmap(const FT_GlyphSlot slot, GlyphBitmap& glyph) {
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.xOrigin = static_cast<float>(-slot->bitmap_left);
  glyph.yOrigin = static_cast<float>(glyph.height - slot->bitmap_top);
  if (glyph.width == 0 || glyph.height == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    glyph.width = glyph.height = 0;
    return;
  }
  const std::size_t rowBytes = (static_cast<std::size_t>(glyph.width) + 7) / 8;
  glyph.bits.assign(rowBytes * static_cast<std::size_t>(glyph.height), 0);
  for (int row = 0; row < glyph.height; ++row) {
    // A negative pitch means FreeType already stores the rows bottom-up.
    const int sourceRow = bitmap.pitch >= 0 ? glyph.height - 1 - row : row;
    const unsigned char* source =
        bitmap.buffer + static_cast<std::ptrdiff_t>(sourceRow) * (bitmap.pitch >= 0 ? bitmap.pitch : -bitmap.pitch);
    std::memcpy(&glyph.bits[static_cast<std::size_t>(row) * rowBytes], source, rowBytes);
  }
}

}  // namespace

bool rasterizeGlyphs(const char* face, bool bold, int charHeight, int first, int count,
                     std::vector<GlyphBitmap>& out) {
  out.clear();
  if (!face || charHeight <= 0 || count <= 0) return false;
  std::string file;
  int index = 0;
  if (!findFontFile(face, bold, file, index)) return false;

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face ftFace = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &ftFace) != 0) {
    FT_Done_FreeType(library);
    return false;
  }
  // Height 10 matches the em (character) height, as a negative font height does on Windows.
  FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(charHeight));
  // When the match has no bold style of its own, thicken the outlines instead.
  const bool embolden = bold && (ftFace->style_flags & FT_STYLE_FLAG_BOLD) == 0;

  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    GlyphBitmap& glyph = out[static_cast<std::size_t>(i)];
    const FT_UInt glyphIndex = FT_Get_Char_Index(ftFace, static_cast<FT_ULong>(first + i));
    if (FT_Load_Glyph(ftFace, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    if (embolden) FT_GlyphSlot_Embolden(ftFace->glyph);
    if (FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_MONO) != 0) continue;
    glyph.advance = static_cast<float>(ftFace->glyph->advance.x) / 64.0f;
    copyMonoBitmap(ftFace->glyph, glyph);
  }
  FT_Done_Face(ftFace);
  FT_Done_FreeType(library);
  return true;
}

}  // namespace platform
