// The overlay's three lines as a frame prints them, in printing order, each with its raster row:
// the text the tests and the frame benchmark draw through glyph bitmaps to compare with a frame.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "bitmap_font_reference.h"
#include "gl/overlay_font.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "render/primitives.h"
#include "render/scene_renderer.h"

namespace testsupport {

struct OverlayLine {
  float row;  // glRasterPos2f's y; x is -0.45 for every line
  std::string text;
};

inline std::array<OverlayLine, 3> overlayLines(const OverlayReadings& shown) {
  const dReal* p = dBodyGetPosition(scene.planes[0].tailBody);
  const dReal* v = dBodyGetLinearVel(scene.planes[0].tailBody);
  char lines[3][512];
  std::snprintf(lines[0], sizeof lines[0],
                "sleepTime:[%.2f]fpsNow[%.2f],Gravity:[%.5f],boxMass:[%.5f],Sensing0[%d],Sensing1[%d]",
                double(shown.sleepTime), double(shown.fpsNow), double(shown.gravity),
                double(shown.boxMass), int(scene.planes[0].sensed), int(scene.planes[1].sensed));
  std::snprintf(lines[1], sizeof lines[1],
                "BALL : posx:[%f], posy:[%f], posz:[%f], zforce:[%f], zinc:[%f]", double(p[0]),
                double(p[1]), double(p[2]), double(tuning.zforce), double(tuning.zinc));
  std::snprintf(lines[2], sizeof lines[2],
                "BALLV: velx:[%.3f], vely:[%.3f], velz:[%.3f], desiredZ:[%.3f]", double(v[0]),
                double(v[1]), double(v[2]), double(tuning.desiredZ));
  return {{{-0.33f, lines[0]}, {-0.37f, lines[1]}, {-0.35f, lines[2]}}};
}

// Prints the overlay's lines through glyph bitmaps at the raster positions the frame uses.
inline void printOverlayLinesBy(const BitmapFontReference& glyphs, const OverlayReadings& shown) {
  for (const OverlayLine& line : overlayLines(shown)) {
    glRasterPos2f(-0.45f, line.row);
    glyphs.print(line.text);
  }
}

// The reference a frame is compared with, drawn as frames used to be: the lines through glyph
// bitmaps, then the frame with the overlay font deleted (so it prints nothing itself) and every
// box and sphere sent, seen or not; the font is built again after it.
inline void renderFrameWithGlyphBitmaps(const BitmapFontReference& glyphs,
                                        const OverlayReadings& shown) {
  printOverlayLinesBy(glyphs, shown);
  deleteOverlayFont();
  const bool skipUnseen = view.skipUnseen;
  view.skipUnseen = false;
  renderFrame(shown);
  view.skipUnseen = skipUnseen;
  buildOverlayFont();
}

}  // namespace testsupport
