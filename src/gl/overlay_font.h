// Bitmap-font text over the scene: glyph display lists for the codes 32..127, in a block of
// one list per byte value.
#pragma once

#include <GL/gl.h>

extern GLuint fontListBase;  // the list of code 32; code c draws list fontListBase + (c - 32)

// Needs a current rendering context.
void buildOverlayFont();
// printf-style; draws at the current raster position. A null format draws nothing.
void printOverlay(const char* format, ...);
void deleteOverlayFont();
