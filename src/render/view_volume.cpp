#include "render/view_volume.h"

#include <cmath>

namespace {

// Beyond a plane by this much more than its reach (world units, and a share of the reach),
// a shape is out: far more than float rounding of coordinates up to a few thousand units.
constexpr double kMargin = 1.0;
constexpr double kRadiusShare = 0.001;

// Beyond the plane by more than the reach, and the margin: false for a NaN too, so such a
// shape is kept.
bool beyond(const double* plane, const dReal* centre, double reach) {
  const double distance = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] +
                          plane[3];
  return distance < -(reach * (1.0 + kRadiusShare) + kMargin);
}

}  // namespace

ViewVolume ViewVolume::fromMatrices(const float* projection, const float* modelview) {
  // clip = projection x modelview; row r of it is clip[r], clip[4 + r], ... (column-major).
  double clip[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += static_cast<double>(projection[k * 4 + r]) * static_cast<double>(modelview[c * 4 + k]);
      clip[r][c] = sum;
    }
  // Inside is -w <= x, y, z <= w: the planes w + row and w - row for the rows x, y and z.
  ViewVolume volume;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      double* plane = volume.planes[axis * 2 + side];
      const double sign = side == 0 ? 1.0 : -1.0;
      for (int c = 0; c < 4; ++c) plane[c] = clip[3][c] + sign * clip[axis][c];
      const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      // A plane without a normal (a degenerate projection) rules nothing out.
      for (int c = 0; c < 4; ++c) plane[c] = length > 0 ? plane[c] / length : 0.0;
    }
  return volume;
}

bool ViewVolume::mayShow(const dReal* centre, double radius) const {
  for (const auto& plane : planes)
    if (beyond(plane, centre, radius)) return false;
  return true;
}

bool ViewVolume::mayShowBox(const dReal* centre, const dReal* rotation,
                            const dReal* sides) const {
  for (const auto& plane : planes) {
    // How far the box reaches toward the plane's outside: to its corner furthest that way,
    // half of each side along that side's axis.
    double reach = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const double along = plane[0] * rotation[axis] + plane[1] * rotation[4 + axis] +
                           plane[2] * rotation[8 + axis];
      reach += std::fabs(along) * 0.5 * static_cast<double>(sides[axis]);
    }
    if (beyond(plane, centre, reach)) return false;
  }
  return true;
}
