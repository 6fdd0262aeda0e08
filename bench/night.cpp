// A night of the show without anyone at the keyboard: the frame's own physics (stepCity) with
// the autopilots on, for 864 000 frames (8 hours at 30 frames per second) on each seed given.
// Every 10 000 frames it prints what the planes did in that interval: route cells reached
// (legs) and grid cells entered by each plane, the autopilot planes that did not fly (fewer
// than 10 cells entered), planes upside down, planes touching another plane, non-finite bodies,
// contacts per step (sampled every 100th frame), the CPU time per frame and the resident memory.
// A summary line per seed gives the worst interval and the longest time a plane went without a
// leg; the run exits with 1 when a seed fails the night's promise: after the first interval at
// most one autopilot plane does not fly, no plane goes more than 20 000 frames without a leg,
// nothing becomes non-finite.
//
// Usage: bench-night [--frames N] [--fps F] [--host] [--quiet] SEED...
//   --host   plane 0 flies by autopilot too, as in a run under a screensaver host
//   --quiet  the summary lines only
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "city_probes.h"
#include "navigation/city_step.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "settings/settings.h"

namespace {

using cityprobes::nonFiniteBodies;
using cityprobes::residentKilobytes;
using cityprobes::threadSeconds;

constexpr long kInterval = 10000;
constexpr int kFlyingCells = 10;        // cells entered in an interval by a plane that flies
constexpr long kLongestWithoutLeg = 20000;
constexpr int kContactSampleEvery = 100;

struct Options {
  long frames = 864000;
  float fps = 30;
  bool host = false;
  bool quiet = false;
  std::vector<std::uint32_t> seeds;
};




// The plane a body belongs to, or -1.
int planeOf(dBodyID body) {
  if (!body) return -1;
  for (int k = 0; k < kPlaneCount; ++k) {
    const Plane& p = scene.planes[k];
    for (dBodyID b : {p.tailBody, p.rightTipBody, p.leftTipBody, p.fuselageBody, p.wingBody})
      if (b == body) return k;
  }
  return -1;
}

// A collision pass that only counts: contact points, and the planes touching another plane.
struct ContactCount {
  int points = 0;
  bool touching[kPlaneCount] = {};
};

void countingCallback(void* data, dGeomID o1, dGeomID o2) {
  auto* count = static_cast<ContactCount*>(data);
  const dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
  if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
  dContactGeom contacts[8];
  const int n = dCollide(o1, o2, 8, contacts, sizeof(dContactGeom));
  count->points += n;
  if (n == 0) return;
  const int k1 = planeOf(b1), k2 = planeOf(b2);
  if (k1 >= 0 && k2 >= 0 && k1 != k2) count->touching[k1] = count->touching[k2] = true;
}

// Upside down: the fuselage's own up axis points below the horizon.
bool isFlipped(const Plane& p) { return dBodyGetRotation(p.fuselageBody)[10] < 0; }



struct Interval {
  long index = 0;
  long frames = 0;
  int notFlying = 0;
  int flipped = 0, touching = 0, nonFinite = 0;
  double contactsPerStep = 0, microsecondsPerFrame = 0;
  long residentKb = 0;
  unsigned legs[kPlaneCount] = {};
  int cells[kPlaneCount] = {};
};

void printInterval(std::uint32_t seed, const Interval& in, bool flies[kPlaneCount]) {
  std::printf("seed %u interval %3ld: not flying %d, flipped %d, touching %d, non-finite %d, "
              "contacts/step %.1f, %.1f us/frame, %ld kB\n  legs ",
              seed, in.index, in.notFlying, in.flipped, in.touching, in.nonFinite,
              in.contactsPerStep, in.microsecondsPerFrame, in.residentKb);
  for (int k = 0; k < kPlaneCount; ++k) std::printf(flies[k] ? "%4u" : "   -", in.legs[k]);
  std::printf("\n  cells");
  for (int k = 0; k < kPlaneCount; ++k) std::printf(flies[k] ? "%4d" : "   -", in.cells[k]);
  std::printf("\n");
}

// One night on one seed; true when it kept the promise.
bool runNight(std::uint32_t seed, const Options& o) {
  pinRandomSeed(seed);
  buildScene(settings.sGravity);
  bool flies[kPlaneCount];
  int autopilotPlanes = 0;
  for (int k = 0; k < kPlaneCount; ++k) {
    flies[k] = k > 0 || o.host;
    scene.planes[k].autopilotOn = flies[k];
    autopilotPlanes += flies[k];
  }
  int cellX[kPlaneCount], cellY[kPlaneCount];
  long lastLegFrame[kPlaneCount] = {};
  unsigned legsBefore[kPlaneCount] = {};
  long longestWithoutLeg = 0;
  int longestPlane = -1;
  auto cellOfPlane = [](int k, int& x, int& y) {
    const dReal* p = dBodyGetPosition(scene.planes[k].fuselageBody);
    x = static_cast<int>(std::floor(p[0] / kCellSize));
    y = static_cast<int>(std::floor(p[1] / kCellSize));
  };
  for (int k = 0; k < kPlaneCount; ++k) cellOfPlane(k, cellX[k], cellY[k]);

  std::vector<Interval> intervals;
  Interval in;
  double seconds = 0;
  long contactPoints = 0, contactSamples = 0, nonFiniteTotal = 0;
  for (long frame = 0; frame < o.frames; ++frame) {
    const double t0 = threadSeconds();
    stepCity(o.fps);
    seconds += threadSeconds() - t0;
    for (int k = 0; k < kPlaneCount; ++k) {
      int x, y;
      cellOfPlane(k, x, y);
      if (x != cellX[k] || y != cellY[k]) ++in.cells[k];
      cellX[k] = x, cellY[k] = y;
      if (scene.planes[k].legsFlown != legsBefore[k]) lastLegFrame[k] = frame;
      if (flies[k] && frame - lastLegFrame[k] > longestWithoutLeg) {
        longestWithoutLeg = frame - lastLegFrame[k];
        longestPlane = k;
      }
    }
    if (frame % kContactSampleEvery == 0) {
      ContactCount count;
      dSpaceCollide(scene.space, &count, countingCallback);
      contactPoints += count.points;
      ++contactSamples;
      if ((frame + 1) % kInterval == 0 || frame + kContactSampleEvery >= o.frames)
        for (bool t : count.touching) in.touching += t;
    }
    const bool intervalEnds = (frame + 1) % kInterval == 0 || frame + 1 == o.frames;
    if (!intervalEnds) continue;
    in.nonFinite = nonFiniteBodies();
    nonFiniteTotal += in.nonFinite;
    for (int k = 0; k < kPlaneCount; ++k) {
      const Plane& p = scene.planes[k];
      in.legs[k] = p.legsFlown - legsBefore[k];
      legsBefore[k] = p.legsFlown;
      in.flipped += isFlipped(p);
      if (flies[k] && in.cells[k] < kFlyingCells) ++in.notFlying;
    }
    in.index = frame / kInterval;
    in.frames = frame % kInterval + 1;
    in.contactsPerStep = contactSamples ? static_cast<double>(contactPoints) / contactSamples : 0;
    in.microsecondsPerFrame = 1e6 * seconds / static_cast<double>(frame % kInterval + 1);
    in.residentKb = residentKilobytes();
    if (!o.quiet) printInterval(seed, in, flies);
    std::fflush(stdout);
    intervals.push_back(in);
    in = Interval();
    seconds = 0;
    contactPoints = contactSamples = 0;
  }
  destroyWorld();

  // The worst whole interval after the first: the most planes not flying, the fewer legs on a
  // tie (a short last interval, 864 000 frames being 86.4 of them, has fewer legs by its size).
  const Interval* worst = nullptr;
  auto legSum = [](const Interval& i) {
    unsigned s = 0;
    for (unsigned l : i.legs) s += l;
    return s;
  };
  for (std::size_t i = 1; i < intervals.size(); ++i)
    if (intervals[i].frames < kInterval) continue;
    else if (!worst || intervals[i].notFlying > worst->notFlying ||
        (intervals[i].notFlying == worst->notFlying && legSum(intervals[i]) < legSum(*worst)))
      worst = &intervals[i];
  const bool ok = (!worst || worst->notFlying <= 1) && longestWithoutLeg <= kLongestWithoutLeg &&
                  nonFiniteTotal == 0;
  const Interval& first = intervals.front();
  const Interval& middle = intervals[intervals.size() / 2];
  const Interval& last = intervals.size() > 1 && intervals.back().frames < kInterval
                            ? intervals[intervals.size() - 2]
                            : intervals.back();
  std::printf("seed %u summary: %ld frames, %d autopilot planes; whole intervals first/middle/"
              "last/worst: not flying %d/%d/%d/%d, legs %u/%u/%u/%u, worst interval %ld; longest without a leg "
              "%ld frames (plane %d); non-finite %ld; %.1f/%.1f us/frame and %ld/%ld kB "
              "(first/last); %s\n",
              seed, o.frames, autopilotPlanes, first.notFlying, middle.notFlying, last.notFlying,
              worst ? worst->notFlying : 0, legSum(first), legSum(middle), legSum(last),
              worst ? legSum(*worst) : 0u, worst ? worst->index : 0L, longestWithoutLeg,
              longestPlane, nonFiniteTotal, first.microsecondsPerFrame,
              last.microsecondsPerFrame, first.residentKb, last.residentKb, ok ? "PASS" : "FAIL");
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) o.frames = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) o.fps = std::strtof(argv[++i], nullptr);
    else if (std::strcmp(argv[i], "--host") == 0) o.host = true;
    else if (std::strcmp(argv[i], "--quiet") == 0) o.quiet = true;
    else if (argv[i][0] >= '0' && argv[i][0] <= '9') o.seeds.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    else {
      std::fprintf(stderr, "usage: %s [--frames N] [--fps F] [--host] [--quiet] SEED...\n", argv[0]);
      return 2;
    }
  }
  if (o.seeds.empty() || o.frames < kInterval) {
    std::fprintf(stderr, "usage: %s [--frames N >= %ld] [--fps F] [--host] [--quiet] SEED...\n",
                 argv[0], kInterval);
    return 2;
  }
  bool ok = true;
  for (std::uint32_t seed : o.seeds) ok = runNight(seed, o) && ok;
  return ok ? 0 : 1;
}
