// The show's frame (runFrame, as the loop runs it) under llvmpipe, next to its floor: one
// physics step plus a minimal GL replay of the same draw calls and the swap.
// Beside it, the same frames with the overlay printed one glBitmap per character through display
// lists (the way it used to be drawn), through the overlay font (one textured quad a line) and
// left out, interleaved, as medians.
// Runs on a private X server (VANTOREL_TEST_DISPLAY=:N uses a given one; give it a screen of
// at least 1920 x 1080 for the large size).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_font_reference.h"
#include "gl/gl_window.h"
#include "overlay_lines.h"
#include "gl/overlay_font.h"
#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "platform/platform.h"
#include "render/primitives.h"
#include "render/scene_renderer.h"
#include "settings/settings.h"
#include "shell/frame_loop.h"
#include "shell/frame_pacing.h"
#include "test_display.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};

// One window, context and city per size, made on first use and kept for the run.
struct Stage {
  std::unique_ptr<testsupport::GlTestContext> context;
};
std::map<int, Stage> stages;
bool sceneBuilt = false;

testsupport::GlTestContext* stageFor(int index) {
  Stage& stage = stages[index];
  if (!stage.context) {
    // Only one context is current at a time; the previous size's window goes first.
    for (auto& [other, s] : stages)
      if (other != index) s.context.reset();
    const Size size = kSizes[index];
    stage.context = std::make_unique<testsupport::GlTestContext>(size.width, size.height);
    if (!stage.context->ok()) return nullptr;
    view.sphereList = 0;
    presentation.glWindow = stage.context->window();
    presentation.glDeviceContext = stage.context->deviceContext();
    initRenderState("");
    resizeViewport(size.width, size.height);
    if (!sceneBuilt) {
      buildScene(settings.sGravity);
      sceneBuilt = true;
    }
    buildOverlayFont();
    pacing.desiredFps = 999999.0f;  // the show's default: never throttled
  }
  return stage.context.get();
}

// ---------------------------------------------------------------------------------------------
// The floor: the frame's GL calls replayed from data captured once, without the engine's
// queries, the text formatting or the camera arithmetic.

struct ReplayBox {
  GLfloat matrix[16];
  dReal sides[3];
};
struct ReplaySphere {
  GLfloat matrix[16];
  GLdouble radius;
};
struct Replay {
  GLfloat camera[16];
  std::string lines[3];
  std::vector<ReplayBox> boxes;
  std::vector<ReplaySphere> spheres;  // drawn after the boxes before them, as in the frame
  std::vector<int> spheresBefore;     // for each box, how many spheres come before it
};

void poseMatrix(const dReal* p, const dReal* r, GLfloat* m) {
  const GLfloat values[16] = {r[0], r[4], r[8], 0, r[1], r[5], r[9], 0,
                              r[2], r[6], r[10], 0, p[0], p[1], p[2], 1};
  std::copy(values, values + 16, m);
}

Replay captureReplay() {
  Replay replay;
  const dReal* f = dBodyGetPosition(scene.planes[0].fuselageBody);
  dVector3 eye;
  dBodyGetRelPointPos(scene.planes[0].fuselageBody, -30, 0, 10, eye);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(eye[0], eye[1], eye[2], f[0], f[1], f[2], 0, 0, 1);
  glGetFloatv(GL_MODELVIEW_MATRIX, replay.camera);
  glPopMatrix();

  char text[256];
  std::snprintf(text, sizeof text, "sleepTime:[%.2f]fpsNow[%.2f],Gravity:[%.5f],boxMass:[%.5f],Sensing0[%d],Sensing1[%d]",
                0.0, 0.1, double(settings.sGravity), double(settings.boxMass), 0, 0);
  replay.lines[0] = text;
  std::snprintf(text, sizeof text, "BALL : posx:[%f], posy:[%f], posz:[%f], zforce:[%f], zinc:[%f]",
                16.0, 20.0, 11.25, double(tuning.zforce), double(tuning.zinc));
  replay.lines[1] = text;
  std::snprintf(text, sizeof text, "BALLV: velx:[%.3f], vely:[%.3f], velz:[%.3f], desiredZ:[%.3f]",
                0.0, 0.0, 0.0, double(tuning.desiredZ));
  replay.lines[2] = text;

  const auto addGeomBox = [&](dGeomID g) {
    ReplayBox box{};
    poseMatrix(dGeomGetPosition(g), dGeomGetRotation(g), box.matrix);
    dGeomBoxGetLengths(g, box.sides);
    replay.spheresBefore.push_back(static_cast<int>(replay.spheres.size()));
    replay.boxes.push_back(box);
  };
  const auto addBodyBox = [&](dBodyID b, dGeomID g) {
    ReplayBox box{};
    poseMatrix(dBodyGetPosition(b), dBodyGetRotation(b), box.matrix);
    dGeomBoxGetLengths(g, box.sides);
    replay.spheresBefore.push_back(static_cast<int>(replay.spheres.size()));
    replay.boxes.push_back(box);
  };
  const auto addSphere = [&](dGeomID g) {
    ReplaySphere sphere{};
    poseMatrix(dGeomGetPosition(g), dGeomGetRotation(g), sphere.matrix);
    sphere.radius = dGeomSphereGetRadius(g);
    replay.spheres.push_back(sphere);
  };
  for (dGeomID block : scene.blockGeoms) addGeomBox(block);
  addGeomBox(scene.billboardGeom);
  for (const BodyGeom& crate : scene.crates) addBodyBox(crate.body, crate.geom);
  for (const Plane& plane : scene.planes) {
    addSphere(plane.tailGeom);
    addSphere(plane.leftTipGeom);
    addSphere(plane.rightTipGeom);
    addBodyBox(plane.fuselageBody, plane.fuselageGeom);
    addBodyBox(plane.wingBody, plane.wingGeom);
  }
  addBodyBox(scene.tallBoxBody, scene.tallBoxGeom);
  for (const auto& shed : scene.sheds)
    for (const BodyGeom& box : shed) addBodyBox(box.body, box.geom);
  return replay;
}

void replaySphere(const ReplaySphere& sphere) {
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glPushMatrix();
  glMultMatrixf(sphere.matrix);
  glScaled(sphere.radius, sphere.radius, sphere.radius);
  glCallList(view.sphereList);
  glPopMatrix();
  glDisable(GL_NORMALIZE);
}

void replayFrame(const Replay& replay) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0, 0, -1);
  const GLfloat rows[3] = {-0.33f, -0.37f, -0.35f};
  for (int k = 0; k < 3; ++k) {
    glRasterPos2f(-0.45f, rows[k]);
    printOverlay("%s", replay.lines[k].c_str());
  }
  glMultMatrixf(replay.camera);
  drawAxes();
  drawGrid();
  glLineWidth(2);
  std::size_t sphere = 0;
  for (std::size_t i = 0; i < replay.boxes.size(); ++i) {
    for (; sphere < static_cast<std::size_t>(replay.spheresBefore[i]); ++sphere)
      replaySphere(replay.spheres[sphere]);
    glPushMatrix();
    glMultMatrixf(replay.boxes[i].matrix);
    drawColouredBox(replay.boxes[i].sides);
    glPopMatrix();
  }
}

// ---------------------------------------------------------------------------------------------
// Benchmarks

using Clock = std::chrono::steady_clock;
double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The show's frame as the loop runs it when no message waits (runFrame: held keys, pacing,
// flight, autopilots, step, drawing, swap), then the floor timed on its own: one more physics
// step of the same world and the GL replay with its swap. GL work queued while drawing is
// finished in the swap. Reported time: the frame.
// Arguments: size index, autopilots of planes 1..10 on, overlay font present.
void BM_FrameAndFloor(benchmark::State& state) {
  auto* context = stageFor(static_cast<int>(state.range(0)));
  if (!context) return state.SkipWithError("no GL context");
  const bool autopilots = state.range(1) != 0;
  const bool overlay = state.range(2) != 0;
  for (int k = 1; k < kPlaneCount; ++k) {
    scene.planes[k].autopilotOn = autopilots;
    scene.planes[k].PlaneState = 1;
  }
  if (!overlay) deleteOverlayFont();
  const platform::DeviceContext dc = context->deviceContext();
  beginGlFrame();
  renderFrame({pacing.sleepTime, pacing.fpsNow, settings.sGravity, settings.boxMass});  // the sphere list exists from here on
  const Replay replay = captureReplay();

  double frames = 0, physics = 0, replaySwap = 0;
  // The fastest of each, too: on a shared machine the minima are steadier than the means.
  double frameMin = 1e9, floorMin = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    runFrame();
    const auto t1 = Clock::now();
    simulationStep();
    const auto t2 = Clock::now();
    replayFrame(replay);
    platform::swapBuffers(dc);
    const auto t3 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    frames += millisecondsBetween(t0, t1);
    physics += millisecondsBetween(t1, t2);
    replaySwap += millisecondsBetween(t2, t3);
    frameMin = std::min(frameMin, millisecondsBetween(t0, t1));
    floorMin = std::min(floorMin, millisecondsBetween(t1, t3));
  }
  const double n = static_cast<double>(state.iterations());
  const double frame = frames / n;
  const double floor = (physics + replaySwap) / n;
  state.counters["frame_ms"] = frame;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = frame / floor;
  state.counters["frame_min_ms"] = frameMin;
  state.counters["floor_min_ms"] = floorMin;
  state.counters["ratio_min"] = frameMin / floorMin;
  state.counters["physics_ms"] = physics / n;
  state.counters["replay_swap_ms"] = replaySwap / n;
  state.SetLabel(std::to_string(context->width()) + "x" + std::to_string(context->height()));
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = false;
  if (!overlay) buildOverlayFont();
}

// Where one frame's time went, in milliseconds.
struct FramePhases {
  double step = 0;        // flight, autopilots and the engine step
  double issue = 0;       // clearing and issuing the drawing, on this thread
  double rasterSwap = 0;  // the swap, which waits for the renderer to finish the frame
  double total() const { return step + issue + rasterSwap; }
};

// The show's frame without the pacing and the keys (no sleep either way): flight, autopilots,
// step, drawing, swap. With glyphBitmaps the overlay's lines go through the bitmap lists and
// the overlay font is absent, so renderFrame prints nothing itself.
FramePhases showFrame(const testsupport::BitmapFontReference* glyphBitmaps,
                      platform::DeviceContext dc) {
  const auto t0 = Clock::now();
  updateFlight(pacing.fpsNow);
  runAutopilots();
  simulationStep();
  const auto t1 = Clock::now();
  beginGlFrame();
  const OverlayReadings readings = currentOverlayReadings();
  if (glyphBitmaps) testsupport::printOverlayLinesBy(*glyphBitmaps, readings);
  renderFrame(readings);
  const auto t2 = Clock::now();
  platform::swapBuffers(dc);
  const auto t3 = Clock::now();
  return {millisecondsBetween(t0, t1), millisecondsBetween(t1, t2), millisecondsBetween(t2, t3)};
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The frame as it used to be drawn (the overlay through glyph bitmaps, every box and sphere
// sent whether the camera shows it or not), as it is drawn now (through the overlay font,
// skipping what the camera can't show) and, for the floor, without an overlay, in short rotating blocks (the font is
// deleted and built between them, untimed; a block's first frame is left out). Reported time:
// one round of the three blocks; the medians of all frames, and of each phase of the frame
// for the bitmaps and the font; ratio = the median over the rounds of the font block's median
// / the bitmap block's, which keeps a shared machine's load swings, slower than a round, out
// of it. Argument: size index.
void BM_OverlayBitmapsVsTexture(benchmark::State& state) {
  auto* context = stageFor(static_cast<int>(state.range(0)));
  if (!context) return state.SkipWithError("no GL context");
  for (int k = 1; k < kPlaneCount; ++k) scene.planes[k].autopilotOn = false;
  const platform::DeviceContext dc = context->deviceContext();
  const testsupport::BitmapFontReference glyphBitmaps;
  enum Overlay { kBitmaps, kTexture, kNone, kOverlays };
  constexpr int kBlock = 6;
  std::vector<double> times[kOverlays], roundRatios;
  std::vector<double> skipped;
  std::vector<double> steps[kOverlays], issues[kOverlays], rasterSwaps[kOverlays];
  int first = 0;
  for (auto _ : state) {
    double roundTime = 0;
    std::vector<double> block[kOverlays];
    for (int pass = 0; pass < kOverlays; ++pass) {
      const int overlay = (first + pass) % kOverlays;
      if (overlay != kTexture) deleteOverlayFont();
      view.skipUnseen = overlay != kBitmaps;
      for (int i = 0; i < kBlock; ++i) {
        const FramePhases phases = showFrame(overlay == kBitmaps ? &glyphBitmaps : nullptr, dc);
        const double ms = phases.total();
        if (i == 0) continue;
        if (overlay == kTexture) skipped.push_back(view.unseenSkipped);
        steps[overlay].push_back(phases.step);
        issues[overlay].push_back(phases.issue);
        rasterSwaps[overlay].push_back(phases.rasterSwap);
        block[overlay].push_back(ms);
        times[overlay].push_back(ms);
        roundTime += ms;
      }
      if (overlay != kTexture) buildOverlayFont();
    }
    roundRatios.push_back(median(block[kTexture]) / median(block[kBitmaps]));
    first = (first + 1) % kOverlays;
    state.SetIterationTime(roundTime / 1000.0);
  }
  state.counters["bitmaps_ms"] = median(times[kBitmaps]);
  state.counters["texture_ms"] = median(times[kTexture]);
  state.counters["no_overlay_ms"] = median(times[kNone]);
  state.counters["ratio"] = median(roundRatios);
  state.counters["unseen_skipped"] = median(skipped);
  view.skipUnseen = true;
  const char* names[] = {"bitmaps", "texture"};
  for (int overlay : {kBitmaps, kTexture}) {
    const std::string name = names[overlay];
    state.counters[name + "_step_ms"] = median(steps[overlay]);
    state.counters[name + "_issue_ms"] = median(issues[overlay]);
    state.counters[name + "_raster_swap_ms"] = median(rasterSwaps[overlay]);
  }
  state.SetLabel(std::to_string(context->width()) + "x" + std::to_string(context->height()));
}

BENCHMARK(BM_OverlayBitmapsVsTexture)
    ->ArgName("size")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(10);

// The overlay's three lines through the overlay font alone on a cleared frame, finished, and
// the same without them: the issuing thread's CPU time (the CPU column) of the two, apart, is
// what printing the overlay costs the frame. Arguments: size index, lines printed.
void BM_OverlayLines(benchmark::State& state) {
  auto* context = stageFor(static_cast<int>(state.range(0)));
  if (!context) return state.SkipWithError("no GL context");
  const bool print = state.range(1) != 0;
  const Replay replay = captureReplay();
  const GLfloat rows[3] = {-0.33f, -0.37f, -0.35f};
  for (auto _ : state) {
    beginGlFrame();
    for (int k = 0; k < 3 && print; ++k) {
      glRasterPos2f(-0.45f, rows[k]);
      printOverlay("%s", replay.lines[k].c_str());
    }
    glFinish();
  }
  state.SetLabel(std::string(print ? "lines " : "none ") + std::to_string(context->width()) +
                 "x" + std::to_string(context->height()));
}

BENCHMARK(BM_OverlayLines)
    ->ArgNames({"size", "lines"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2);

BENCHMARK(BM_FrameAndFloor)
    ->ArgNames({"size", "autopilot", "overlay"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!testsupport::ensureTestDisplay()) {
    std::fprintf(stderr, "no X server for the GL context\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stages.clear();
  if (sceneBuilt) {
    destroyWorld();
  }
  return 0;
}
