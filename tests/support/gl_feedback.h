// Test support: runs drawing code in GL feedback mode and returns what GL rasterised, primitive
// by primitive, with window positions, colours and (optionally) texture coordinates.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

namespace testsupport {

struct FeedbackVertex {
  float x, y, z;        // window coordinates; z is the depth in 0..1
  float r, g, b, a;     // the vertex colour
  float s, t, p, q;     // texture coordinate (0 unless captured with texture)
};

struct FeedbackPrimitive {
  GLenum token;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN, GL_BITMAP_TOKEN, ...
  std::vector<FeedbackVertex> vertices;
  float value = 0;  // the marker of a GL_PASS_THROUGH_TOKEN
};

// Runs draw in feedback mode (GL_3D_COLOR, or GL_3D_COLOR_TEXTURE when withTexture) and
// parses the buffer. Fails the capture (empty result, overflowed true) when it does not fit.
template <class Draw>
std::vector<FeedbackPrimitive> captureFeedback(Draw draw, bool withTexture = false,
                                               bool* overflowed = nullptr,
                                               std::size_t capacity = 1u << 20) {
  std::vector<GLfloat> buffer(capacity);
  glFeedbackBuffer(static_cast<GLsizei>(capacity), withTexture ? GL_3D_COLOR_TEXTURE : GL_3D_COLOR,
                   buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint count = glRenderMode(GL_RENDER);
  if (overflowed) *overflowed = count < 0;
  std::vector<FeedbackPrimitive> out;
  if (count < 0) return out;

  const auto readVertex = [&](std::size_t& i) {
    FeedbackVertex v{};
    v.x = buffer[i++];
    v.y = buffer[i++];
    v.z = buffer[i++];
    v.r = buffer[i++];
    v.g = buffer[i++];
    v.b = buffer[i++];
    v.a = buffer[i++];
    if (withTexture) {
      v.s = buffer[i++];
      v.t = buffer[i++];
      v.p = buffer[i++];
      v.q = buffer[i++];
    }
    return v;
  };
  std::size_t i = 0;
  const std::size_t end = static_cast<std::size_t>(count);
  while (i < end) {
    FeedbackPrimitive primitive;
    primitive.token = static_cast<GLenum>(buffer[i++]);
    std::size_t vertices = 0;
    switch (primitive.token) {
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        vertices = 1;
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        vertices = 2;
        break;
      case GL_POLYGON_TOKEN:
        vertices = static_cast<std::size_t>(buffer[i++]);
        break;
      case GL_PASS_THROUGH_TOKEN:
        primitive.value = buffer[i++];
        break;
      default:  // unknown token: stop rather than misread the rest
        return out;
    }
    for (std::size_t k = 0; k < vertices; ++k) primitive.vertices.push_back(readVertex(i));
    out.push_back(std::move(primitive));
  }
  return out;
}

inline std::size_t countTokens(const std::vector<FeedbackPrimitive>& primitives, GLenum token) {
  std::size_t n = 0;
  for (const auto& p : primitives) n += p.token == token;
  return n;
}

// Lines come as GL_LINE_TOKEN or, at the start of a primitive, GL_LINE_RESET_TOKEN.
inline std::size_t countLines(const std::vector<FeedbackPrimitive>& primitives) {
  return countTokens(primitives, GL_LINE_TOKEN) + countTokens(primitives, GL_LINE_RESET_TOKEN);
}

// An orthographic cube of half-size e over a size x size viewport, with the model-view matrix
// selected, so that feedback window coordinates map back to object coordinates exactly.
inline void setOrthoCube(int size, float e) {
  glViewport(0, 0, size, size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-e, e, -e, e, -e, e);
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace testsupport
