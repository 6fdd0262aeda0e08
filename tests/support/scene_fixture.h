// A real physics world for the navigation and keyboard tests (the physics tests' fixture: a
// city built from a pinned seed, torn down after each test), and a probe of the forces a step
// has left on a plane's spheres.
#pragma once

#include <ode/ode.h>

#include "physics/scene.h"
#include "physics_fixture.h"

namespace scenefixture {

using SceneTest = physicstest::SceneTest;

inline void clearForces() { physicstest::clearPlaneForces(); }

// The accumulated forces on a plane's three spheres, each in that sphere's own frame.
struct PlaneForces {
  float tail[3], leftTip[3], rightTip[3];
  bool any() const {
    for (int i = 0; i < 3; ++i)
      if (tail[i] != 0 || leftTip[i] != 0 || rightTip[i] != 0) return true;
    return false;
  }
};

inline void bodyForce(dBodyID body, float out[3]) {
  const dReal* f = dBodyGetForce(body);
  dVector3 local;
  dBodyVectorFromWorld(body, f[0], f[1], f[2], local);
  for (int i = 0; i < 3; ++i) out[i] = local[i];
}

inline PlaneForces forcesOn(int k) {
  PlaneForces f;
  bodyForce(scene.planes[k].tailBody, f.tail);
  bodyForce(scene.planes[k].leftTipBody, f.leftTip);
  bodyForce(scene.planes[k].rightTipBody, f.rightTip);
  return f;
}

}  // namespace scenefixture
