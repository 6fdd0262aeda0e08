// Bitmap-font text over the scene: the glyphs of the codes 32..127, each line drawn as one quad.
#pragma once

#include <GL/gl.h>

// Starts rasterising the glyphs on a thread of their own (it needs no rendering context), so
// that finding the face and rendering its glyphs overlap with opening the window. The next
// buildOverlayFont takes them; without a start it rasterises them itself.
void startOverlayGlyphs();
// Needs a current rendering context.
void buildOverlayFont();
// printf-style; draws at the current raster position in the current raster colour, the pixels
// glBitmap would draw for the same glyphs. A null format draws nothing.
void printOverlay(const char* format, ...);
// Lines printed while a batch is open are drawn together when the outermost batch closes,
// under one change of the drawing state instead of one for each line; the pixels are the same.
class OverlayBatch {
 public:
  OverlayBatch();
  ~OverlayBatch();
  OverlayBatch(const OverlayBatch&) = delete;
  OverlayBatch& operator=(const OverlayBatch&) = delete;
};
void deleteOverlayFont();
