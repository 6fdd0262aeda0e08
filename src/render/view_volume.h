// The part of the world a camera can show: the six planes of the view frustum, from the
// projection and modelview matrices. Whatever lies wholly outside them draws no pixel, so the
// renderer need not send it.
#pragma once

#include <ode/ode.h>

struct ViewVolume {
  // Each plane's (a, b, c, d), its normal of length 1 pointing inside: a point p is inside
  // when a p.x + b p.y + c p.z + d >= 0 for all six.
  double planes[6][4] = {};

  // From column-major matrices as GL returns them.
  static ViewVolume fromMatrices(const float* projection, const float* modelview);
  // False only for a ball certainly outside: more than a margin beyond one plane, so a
  // rounding in GL's own arithmetic can't bring any of it back in. A position that is not a
  // number is never ruled out.
  bool mayShow(const dReal* centre, double radius) const;
  // The same for a box: its centre, its rotation as the engine keeps it (rows of 4, the
  // columns being the box's own axes in the world) and its sides. Tighter than the ball
  // around it, for tall and flat boxes above all.
  bool mayShowBox(const dReal* centre, const dReal* rotation, const dReal* sides) const;
};
