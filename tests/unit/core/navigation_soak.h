// A soak of the navigation: all ten autopilots flying in the real frame order (flight update with
// the autopilots, then the simulation step) for many frames, checking every route as it is
// stored and counting the destinations reached. Shared by the unit test and the long bench run.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include <ode/ode.h>

#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "route_check.h"
#include "shell/keyboard_controls.h"

namespace navigationsoak {

struct SoakResult {
  long frames = 0;
  long routesPlanned = 0;
  long destinationsReached = 0;
  long recentres = 0;
  int planesThatArrived = 0;  // planes with at least one destination reached
  std::string firstProblem;   // empty when every check held
};

inline bool finitePosition(dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Runs `frames` frames on a built scene with the autopilots of planes 1 to 10 switched on.
inline SoakResult runSoak(long frames, float fpsNow) {
  SoakResult r;
  keyDownActions(0x11);  // Ctrl: planes 1 to 10 on
  int lastState[kPlaneCount];
  int lastIndex[kPlaneCount];
  long arrivals[kPlaneCount] = {};
  for (int k = 0; k < kPlaneCount; ++k) {
    lastState[k] = scene.planes[k].PlaneState;
    lastIndex[k] = scene.planes[k].pathIndex;
  }
  auto fail = [&r](int k, long frame, const std::string& what) {
    if (r.firstProblem.empty()) {
      char where[64];
      std::snprintf(where, sizeof where, "plane %d, frame %ld: ", k, frame);
      r.firstProblem = where + what;
    }
  };
  for (long frame = 0; frame < frames; ++frame) {
    updateFlight(fpsNow);
    runAutopilots();
    for (int k = 1; k < kPlaneCount; ++k) {
      const Plane& p = scene.planes[k];
      if (!p.autopilotOn) fail(k, frame, "autopilot switched itself off");
      const int n = p.PFpathLength;
      if (lastState[k] == 1 && p.PlaneState != 1) {
        ++r.routesPlanned;
        const std::string problem = routecheck::routeProblem(k, p.pathX[n], p.pathY[n], p.pathX[0], p.pathY[0]);
        if (!problem.empty()) fail(k, frame, "route " + problem);
        if (p.pathX[0] > 23 || p.pathY[0] > 23) fail(k, frame, "destination outside 0..23");
      }
      // Reaching the destination: following toward route entry 0, then planning.
      if (lastState[k] == 0 && lastIndex[k] == 0 && p.PlaneState == 1) ++arrivals[k];
      if (lastState[k] != 2 && p.PlaneState == 2) ++r.recentres;
      if (p.PlaneState < 0 || p.PlaneState > 2) fail(k, frame, "state out of range");
      if (p.PlaneState != 1 && (p.pathIndex < 0 || p.pathIndex >= n)) fail(k, frame, "pathIndex out of the route");
      lastState[k] = p.PlaneState;
      lastIndex[k] = p.pathIndex;
    }
    if (scene.planes[0].autopilotOn) fail(0, frame, "plane 0 has an autopilot");
    simulationStep();
    for (int k = 0; k < kPlaneCount; ++k) {
      const Plane& p = scene.planes[k];
      for (dBodyID b : {p.tailBody, p.leftTipBody, p.rightTipBody, p.fuselageBody, p.wingBody})
        if (!finitePosition(b)) fail(k, frame, "position is not finite");
    }
    ++r.frames;
    if (!r.firstProblem.empty()) break;
  }
  for (int k = 1; k < kPlaneCount; ++k) {
    r.destinationsReached += arrivals[k];
    if (arrivals[k] > 0) ++r.planesThatArrived;
  }
  return r;
}

}  // namespace navigationsoak
