// One fixed physics step per frame: the space's candidate pairs become bouncy contact joints,
// the quick-step solver advances the world, and the contacts are dropped again.
#include "physics/simulation_step.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "physics/scene.h"

const float stepSize = 0.05f;
const float kFarBound = 100000.0f;

namespace {

constexpr int kMaxContacts = 8;
// Friction that never slips: the largest finite single-precision value, which is what the
// engine's dInfinity meant in single-precision builds (0.16 defines it as +inf).
constexpr dReal kNoSlipFriction = FLT_MAX;

bool isFar(const dReal* position) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(position[i]) <= kFarBound)) return true;  // NaN counts as far
  return false;
}

// Stops the body and every body a hinge links to it (a plane's five parts go together: one
// left enabled would wake the others): they are disabled where they are, and their geoms
// leave the collision tests.
void stopAssembly(dBodyID first) {
  std::vector<dBodyID> found{first};
  for (std::size_t i = 0; i < found.size(); ++i) {
    const dBodyID body = found[i];
    dBodyDisable(body);
    for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom))
      dGeomDisable(geom);
    for (int j = 0; j < dBodyGetNumJoints(body); ++j) {
      const dJointID joint = dBodyGetJoint(body, j);
      for (int end = 0; end < 2; ++end) {
        const dBodyID other = dJointGetBody(joint, end);
        bool known = !other;
        for (dBodyID seen : found) known = known || seen == other;
        if (!known) found.push_back(other);
      }
    }
  }
}

}  // namespace

// A body that leaves the far bound is stopped there for good. Without this, a positive
// gravity flings bodies outwards until their coordinates no longer fit the collision space's
// integer grid, and the engine aborts the program. Runs before the collision pass, when the
// only joints are the planes' hinges.
void stopFarBodies() {
  const int count = dSpaceGetNumGeoms(scene.space);
  for (int i = 0; i < count; ++i) {
    const dGeomID geom = dSpaceGetGeom(scene.space, i);
    const dBodyID body = dGeomGetBody(geom);
    if (body && dGeomIsEnabled(geom) && isFar(dBodyGetPosition(body))) stopAssembly(body);
  }
}

// Called once per frame after updateFlight; the step is the same at every frame rate.
void simulationStep() {
  stopFarBodies();
  dSpaceCollide(scene.space, nullptr, nearCallback);
  dWorldQuickStep(scene.world, stepSize);
  dJointGroupEmpty(scene.contactGroup);
}

// Runs inside dSpaceCollide for each pair whose bounding boxes overlap. Parts that a hinge
// links directly never get contacts; every other pair is checked for a fuselage meeting a
// tower block and then gets up to 8 contact joints in contactGroup.
void nearCallback(void*, dGeomID o1, dGeomID o2) {
  dBodyID b1 = dGeomGetBody(o1);
  dBodyID b2 = dGeomGetBody(o2);
  if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;

  checkBlockContact(o1, o2);

  dContact contact[kMaxContacts];
  for (dContact& c : contact) {
    c.surface.mode = dContactBounce | dContactSoftCFM;
    c.surface.mu = kNoSlipFriction;
    c.surface.mu2 = 0;
    c.surface.bounce = 0.1f;
    c.surface.bounce_vel = 0.1f;
    c.surface.soft_cfm = 0.01f;
  }
  const int n = dCollide(o1, o2, kMaxContacts, &contact[0].geom, sizeof(dContact));
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    dJointID c = dJointCreateContact(scene.world, scene.contactGroup, &contact[i]);
    dJointAttach(c, b1, b2);
  }
}

// Marks the plane whose fuselage is in the pair when the other geom is a tower block. It runs
// on the candidate pair, before and whatever the outcome of dCollide, so a bounding-box
// overlap is enough; only the fuselage counts, and nothing here clears the mark.
bool checkBlockContact(dGeomID o1, dGeomID o2) {
  bool marked = false;
  for (Plane& plane : scene.planes) {
    if (o1 != plane.fuselageGeom && o2 != plane.fuselageGeom) continue;
    for (dGeomID block : scene.blockGeoms) {
      if (o1 == block || o2 == block) {
        plane.sensed = true;
        marked = true;
      }
    }
  }
  return marked;
}

namespace {

struct TouchQuery {
  const Plane* plane;
  bool touches;
};

bool isPartOf(const Plane& plane, dGeomID geom) {
  return geom == plane.tailGeom || geom == plane.rightTipGeom || geom == plane.leftTipGeom ||
         geom == plane.fuselageGeom || geom == plane.wingGeom;
}

void touchCallback(void* data, dGeomID o1, dGeomID o2) {
  auto* query = static_cast<TouchQuery*>(data);
  if (query->touches || (isPartOf(*query->plane, o1) && isPartOf(*query->plane, o2))) return;
  dContactGeom contact;
  if (dCollide(o1, o2, 1, &contact, sizeof contact) > 0) query->touches = true;
}

}  // namespace

bool planeTouchesAnything(int k) {
  TouchQuery query{&scene.planes[k], false};
  const Plane& p = scene.planes[k];
  for (dGeomID part : {p.tailGeom, p.rightTipGeom, p.leftTipGeom, p.fuselageGeom, p.wingGeom}) {
    if (!dGeomIsEnabled(part)) continue;
    dSpaceCollide2(part, reinterpret_cast<dGeomID>(scene.space), &query, touchCallback);
  }
  return query.touches;
}
