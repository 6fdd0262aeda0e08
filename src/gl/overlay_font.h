// Bitmap-font text over the scene: 96 glyph display lists for the codes 32..127.
#pragma once

#include <GL/gl.h>

// Needs a current rendering context.
void buildOverlayFont();
// printf-style; draws at the current raster position. A null format draws nothing.
void printOverlay(const char* format, ...);
void deleteOverlayFont();
