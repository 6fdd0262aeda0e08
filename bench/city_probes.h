// What the physics benchmarks read off the city and the process: every dynamic body, whether one
// has gone non-finite, the resident memory, the thread's CPU clock.
#pragma once

#include <time.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "physics/scene.h"

namespace cityprobes {

// Crates, shed boxes, the tall box and the planes' five parts (not the projectiles).
inline std::vector<dBodyID> allBodies() {
  std::vector<dBodyID> bodies;
  for (const BodyGeom& c : scene.crates) bodies.push_back(c.body);
  for (auto& shed : scene.sheds)
    for (const BodyGeom& box : shed) bodies.push_back(box.body);
  bodies.push_back(scene.tallBoxBody);
  for (const Plane& p : scene.planes)
    for (dBodyID b : {p.tailBody, p.rightTipBody, p.leftTipBody, p.fuselageBody, p.wingBody})
      bodies.push_back(b);
  return bodies;
}

inline bool finite3(const dReal* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline bool bodyIsFinite(dBodyID b) {
  return finite3(dBodyGetPosition(b)) && finite3(dBodyGetLinearVel(b)) &&
         finite3(dBodyGetAngularVel(b));
}

// How many bodies have a non-finite pose or velocity.
inline int nonFiniteBodies() {
  int bad = 0;
  for (dBodyID b : allBodies()) bad += !bodyIsFinite(b);
  return bad;
}

inline long residentKilobytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident * 4;
}

inline double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace cityprobes
