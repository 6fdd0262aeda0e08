// The overlay font: the platform's glyph bitmaps kept as ink masks, and printf-style printing
// that lays a line's glyphs into one mask and draws it as a single textured quad. The quad's ink
// covers exactly the pixels glBitmap would set for the same glyphs at the current raster
// position, in the raster colour and at the raster depth, so a line looks as it would through
// per-glyph bitmaps at a handful of calls.
#include "gl/overlay_font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 96;  // codes 32..127
constexpr int kCharHeight = 10;  // pixels, the character height (not the cell height)
constexpr int kTextCapacity = 256;
// A frame's lines each get their own texture from this ring, so filling one never waits for
// the renderer to finish drawing another; the swap finishes a frame before the ring comes round.
constexpr int kLineTextures = 4;

// A glyph's ink, one byte per pixel (0 or 255), rows bottom-up, and where it sits relative to
// the raster position.
struct Glyph {
  int width = 0, height = 0;  // 0 for a glyph without ink: it only advances
  float xOrigin = 0, yOrigin = 0, advance = 0;
  std::vector<GLubyte> ink;
};

struct LineTexture {
  GLuint name = 0;
  int width = 0, height = 0;  // the texture's size, powers of two for GL 1.1
};

bool fontBuilt = false;
char text[kTextCapacity];
Glyph glyphs[kGlyphCount];
LineTexture lineTextures[kLineTextures];
int nextLineTexture = 0;
std::vector<GLubyte> lineInk;  // the line being laid out, as wide as its ink
// The glyphs being rasterised on a thread of their own, once started; taken by the next build.
std::future<std::vector<platform::GlyphBitmap>> startedGlyphs;

std::vector<platform::GlyphBitmap> rasterizeOverlayGlyphs() {
  std::vector<platform::GlyphBitmap> bitmaps;
  platform::rasterizeGlyphs("arial", true, kCharHeight, kFirstCode, kGlyphCount, bitmaps);
  return bitmaps;
}

int powerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Where one glyph's lower left pixel lands, in window pixels relative to the viewport.
struct Placement {
  int code, left, bottom;
};

// A line laid out and in its texture, waiting to be drawn: where its ink lies (window pixels
// relative to the viewport) and the raster state it was printed at.
struct PendingLine {
  const LineTexture* texture;
  int left, bottom, right, top;
  GLint viewport[4];
  GLfloat colour[4];
  float depth;  // the raster depth, 0..1
};

// At most one pending line per texture of the ring: a batch with more lines draws the first
// ones before their textures are filled again.
PendingLine pendingLines[kLineTextures];
int pendingCount = 0;
int openBatches = 0;

}  // namespace

void startOverlayGlyphs() {
  if (startedGlyphs.valid()) return;
  try {
    startedGlyphs = std::async(std::launch::async, rasterizeOverlayGlyphs);
  } catch (const std::system_error&) {
    // No thread to be had: the build rasterises the glyphs itself.
  }
}

// Needs a current rendering context. A glyph the platform can't supply draws nothing and
// does not advance.
void buildOverlayFont() {
  deleteOverlayFont();
  const std::vector<platform::GlyphBitmap> bitmaps =
      startedGlyphs.valid() ? startedGlyphs.get() : rasterizeOverlayGlyphs();
  for (int i = 0; i < kGlyphCount; ++i) {
    Glyph& glyph = glyphs[i];
    glyph = Glyph{};
    if (static_cast<std::size_t>(i) >= bitmaps.size()) continue;
    const platform::GlyphBitmap& b = bitmaps[static_cast<std::size_t>(i)];
    glyph.xOrigin = b.xOrigin, glyph.yOrigin = b.yOrigin, glyph.advance = b.advance;
    const int rowBytes = (b.width + 7) / 8;
    if (b.width <= 0 || b.height <= 0 ||
        b.bits.size() < static_cast<std::size_t>(rowBytes * b.height))
      continue;
    glyph.width = b.width, glyph.height = b.height;
    glyph.ink.assign(static_cast<std::size_t>(b.width * b.height), 0);
    // Rows are bottom-up, most significant bit first: the layout glBitmap reads.
    for (int row = 0; row < b.height; ++row)
      for (int col = 0; col < b.width; ++col)
        if (b.bits[static_cast<std::size_t>(row * rowBytes + col / 8)] & (0x80 >> (col % 8)))
          glyph.ink[static_cast<std::size_t>(row * b.width + col)] = 255;
  }
  for (LineTexture& line : lineTextures) {
    glGenTextures(1, &line.name);
    line.width = line.height = 0;
  }
  nextLineTexture = 0;
  fontBuilt = true;
}

namespace {

// Makes the texture at least width x height, keeping its name; leaves it bound.
void bindLineTexture(LineTexture& line, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, line.name);
  if (line.width >= width && line.height >= height) return;
  line.width = std::max(line.width, powerOfTwoAtLeast(width));
  line.height = std::max(line.height, powerOfTwoAtLeast(height));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, line.width, line.height, 0, GL_ALPHA,
               GL_UNSIGNED_BYTE, nullptr);
}

// The state printing changes, saved and put back value by value: switches and modes are set
// again only where printing changed them, so the frame's drawing after the overlay finds its
// state as it left it without every value of whole attribute groups being set anew.
class PrintingState {
 public:
  PrintingState() {
    for (int i = 0; i < kSwitches; ++i) enabled_[i] = glIsEnabled(kSwitchNames[i]);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode_);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc_);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef_);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
    glGetFloatv(GL_CURRENT_COLOR, colour_);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord_);
  }
  ~PrintingState() {
    for (int i = 0; i < kSwitches; ++i)
      if (glIsEnabled(kSwitchNames[i]) != enabled_[i])
        enabled_[i] ? glEnable(kSwitchNames[i]) : glDisable(kSwitchNames[i]);
    if (polygonMode_[0] != GL_FILL) glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode_[0]));
    if (polygonMode_[1] != GL_FILL) glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode_[1]));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    if (envMode_ != GL_MODULATE) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode_);
    if (alphaFunc_ != GL_GREATER || alphaRef_ != 0.0f)
      glAlphaFunc(static_cast<GLenum>(alphaFunc_), alphaRef_);
    glMatrixMode(static_cast<GLenum>(matrixMode_));
    glColor4fv(colour_);
    glTexCoord4fv(texCoord_);
  }
  PrintingState(const PrintingState&) = delete;
  PrintingState& operator=(const PrintingState&) = delete;

 private:
  static constexpr int kSwitches = 5;
  static constexpr GLenum kSwitchNames[kSwitches] = {GL_LIGHTING, GL_CULL_FACE, GL_BLEND,
                                                     GL_TEXTURE_2D, GL_ALPHA_TEST};
  GLboolean enabled_[kSwitches] = {};
  GLint polygonMode_[2] = {}, texture_ = 0, envMode_ = 0, alphaFunc_ = 0, matrixMode_ = 0;
  GLfloat alphaRef_ = 0, colour_[4] = {}, texCoord_[4] = {};
};

// Draws the pending lines in the order they were printed, under one change of the drawing
// state. Bitmap fragments take the raster colour and depth and pass the caller's depth test;
// the textures only say which pixels are ink. The overlay is drawn untextured by the scene's
// pictures: the textured build leaves texturing on with the last shed box's picture bound,
// and the text stays white over every frame rather than taking that picture's tint.
void drawPendingLines() {
  if (pendingCount == 0) return;
  const PrintingState saved;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);  // alpha = colour alpha × ink
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  for (int i = 0; i < pendingCount; ++i) {
    const PendingLine& line = pendingLines[i];
    glBindTexture(GL_TEXTURE_2D, line.texture->name);
    glColor4fv(line.colour);
    // Window pixels to normalised device coordinates under identity matrices. The quad's
    // edges fall on whole pixels, half a pixel from any pixel centre, so rounding here can't
    // move them.
    const float toNdcX = 2.0f / static_cast<float>(line.viewport[2]);
    const float toNdcY = 2.0f / static_cast<float>(line.viewport[3]);
    const float x0 = static_cast<float>(line.left) * toNdcX - 1.0f;
    const float x1 = static_cast<float>(line.right) * toNdcX - 1.0f;
    const float y0 = static_cast<float>(line.bottom) * toNdcY - 1.0f;
    const float y1 = static_cast<float>(line.top) * toNdcY - 1.0f;
    const float z = line.depth * 2.0f - 1.0f;  // back to the raster depth exactly
    const float s1 = static_cast<float>(line.right - line.left) /
                     static_cast<float>(line.texture->width);
    const float t1 = static_cast<float>(line.top - line.bottom) /
                     static_cast<float>(line.texture->height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(x0, y0, z);
    glTexCoord2f(s1, 0.0f); glVertex3f(x1, y0, z);
    glTexCoord2f(s1, t1); glVertex3f(x1, y1, z);
    glTexCoord2f(0.0f, t1); glVertex3f(x0, y1, z);
    glEnd();
  }
  pendingCount = 0;
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

}  // namespace

OverlayBatch::OverlayBatch() { ++openBatches; }

OverlayBatch::~OverlayBatch() {
  if (--openBatches == 0) drawPendingLines();
}

// Formats into the 256-byte buffer; a longer line is cut to 255 characters rather than
// written past it. Like glBitmap, an invalid raster position draws nothing; unlike it, the
// raster position is left where the caller put it.
void printOverlay(const char* format, ...) {
  if (format == nullptr || !fontBuilt) return;
  va_list arguments;
  va_start(arguments, format);
  const int formatted = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (formatted <= 0) return;
  const int length = formatted < kTextCapacity ? formatted : kTextCapacity - 1;

  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (!valid) return;
  GLfloat raster[4], colour[4];
  GLint viewport[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
  glGetIntegerv(GL_VIEWPORT, viewport);

  // glBitmap's placement: the lower left corner at floor(raster - origin), with the small
  // bias Mesa adds, and the advance summed in floats.
  constexpr float kBias = 0.0001f;
  Placement placed[kTextCapacity];
  int count = 0;
  int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
  float x = raster[0];
  const float y = raster[1];
  for (int i = 0; i < length; ++i) {
    const int code = static_cast<unsigned char>(text[i]) - kFirstCode;
    if (code < 0 || code >= kGlyphCount) continue;  // glCallLists found no list there
    const Glyph& g = glyphs[code];
    if (g.width > 0) {
      const int gx = static_cast<int>(std::floor(x + kBias - g.xOrigin)) - viewport[0];
      const int gy = static_cast<int>(std::floor(y + kBias - g.yOrigin)) - viewport[1];
      placed[count++] = {code, gx, gy};
      left = std::min(left, gx), right = std::max(right, gx + g.width);
      bottom = std::min(bottom, gy), top = std::max(top, gy + g.height);
    }
    x += g.advance;
  }
  // Only the part inside the viewport is drawn, as the per-glyph quads were clipped to it;
  // this also keeps the mask no larger than the window.
  left = std::max(left, 0), bottom = std::max(bottom, 0);
  right = std::min(right, static_cast<int>(viewport[2]));
  top = std::min(top, static_cast<int>(viewport[3]));
  if (count == 0 || left >= right || bottom >= top) return;

  // The line's ink in one mask; glyphs that overlap both set their pixels, as the bitmaps do.
  const int width = right - left, height = top - bottom;
  lineInk.assign(static_cast<std::size_t>(width * height), 0);
  for (int k = 0; k < count; ++k) {
    const Glyph& g = glyphs[placed[k].code];
    const int firstCol = std::max(0, left - placed[k].left);
    const int endCol = std::min(g.width, right - placed[k].left);
    for (int row = 0; row < g.height; ++row) {
      const int y = placed[k].bottom + row;
      if (y < bottom || y >= top) continue;
      const GLubyte* from = &g.ink[static_cast<std::size_t>(row * g.width)];
      GLubyte* to = &lineInk[static_cast<std::size_t>((y - bottom) * width)];
      for (int col = firstCol; col < endCol; ++col) to[placed[k].left - left + col] |= from[col];
    }
  }

  if (pendingCount == kLineTextures) drawPendingLines();
  LineTexture& line = lineTextures[nextLineTexture];
  nextLineTexture = (nextLineTexture + 1) % kLineTextures;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  bindLineTexture(line, width, height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_ALPHA, GL_UNSIGNED_BYTE,
                  lineInk.data());
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));

  PendingLine& pending = pendingLines[pendingCount++];
  pending.texture = &line;
  pending.left = left, pending.bottom = bottom, pending.right = right, pending.top = top;
  std::copy(viewport, viewport + 4, pending.viewport);
  std::copy(colour, colour + 4, pending.colour);
  pending.depth = raster[2];
  if (openBatches == 0) drawPendingLines();
}

void deleteOverlayFont() {
  // Deleting again must not touch textures that have since been given the same names.
  if (!fontBuilt) return;
  pendingCount = 0;
  for (LineTexture& line : lineTextures) {
    glDeleteTextures(1, &line.name);
    line = LineTexture{};
  }
  fontBuilt = false;
}
