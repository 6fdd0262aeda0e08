// Bitmap-font text over the scene: the glyphs of the codes 32..127, each line drawn as one quad.
#pragma once

#include <GL/gl.h>

// Needs a current rendering context.
void buildOverlayFont();
// printf-style; draws at the current raster position in the current raster colour, the pixels
// glBitmap would draw for the same glyphs. A null format draws nothing.
void printOverlay(const char* format, ...);
void deleteOverlayFont();
