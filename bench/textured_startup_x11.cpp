// How long the textured build takes to get going: the whole texture set loaded into GL, each
// image on its own, and the programs from process start to their first presented frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gl/image_texture.h"
#include "test_display.h"
#include "test_pictures.h"

namespace {

// The committed images, read as the program reads those beside it.
const char* const kImageFolder = VANTOREL_ASSETS_DIR "/";

void BM_LoadTextureSet(benchmark::State& state) {
  testsupport::GlTestContext context;
  if (!context.ok()) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    if (!loadTextureSet(kImageFolder)) return state.SkipWithError("the texture set did not load");
    glFinish();
    state.PauseTiming();
    for (const TextureSetEntry& entry : textureSet) {
      glDeleteTextures(1, entry.slot);
      *entry.slot = 0;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTextureSet)->Unit(benchmark::kMillisecond);

void BM_LoadImage(benchmark::State& state) {
  testsupport::GlTestContext context;
  if (!context.ok()) return state.SkipWithError("no GL context");
  const TextureSetEntry& entry = textureSet[state.range(0)];
  state.SetLabel(entry.path);
  for (auto _ : state) {
    GLuint name = 0;
    if (!loadImageTexture(kImageFolder, entry.path, &name)) return state.SkipWithError("the image did not load");
    glFinish();
    state.PauseTiming();
    glDeleteTextures(1, &name);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadImage)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts programs in show mode (640 x 480, default settings) and times each from just before
// the fork to the end of its first buffer swap, which the preloaded probe stamps before ending
// the program. Home, settings and Mesa's shader cache live in a scratch folder.
class FirstFrameTimer {
 public:
  FirstFrameTimer() : stamp_(home_.path() + "/first-frame") {
    const std::vector<std::string> own = {
        std::string("LD_PRELOAD=") + VANTOREL_FIRST_FRAME_PROBE,
        "VANTOREL_FIRST_FRAME_FILE=" + stamp_,
        "HOME=" + home_.path(),
        "XDG_CONFIG_HOME=" + home_.path() + "/config",
        "XDG_CACHE_HOME=" + home_.path() + "/cache",
    };
    // The first of two same-named variables is the one a program sees: ours replace the
    // inherited ones rather than follow them.
    auto ours = [&](const char* variable) {
      for (const std::string& v : own)
        if (std::strncmp(variable, v.c_str(), v.find('=') + 1) == 0) return true;
      return false;
    };
    variables_ = own;
    for (char** e = environ; *e; ++e)
      if (!ours(*e)) variables_.emplace_back(*e);
    for (std::string& v : variables_) environment_.push_back(v.data());
    environment_.push_back(nullptr);
  }

  // Milliseconds to the first presented frame; 0 when none was presented.
  double start(const char* program) {
    std::remove(stamp_.c_str());
    char* arguments[] = {const_cast<char*>(program), const_cast<char*>("/s"), nullptr};
    const long long start = monotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
      execve(program, arguments, environment_.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    long long presented = 0;
    std::ifstream(stamp_) >> presented;
    return presented > start ? static_cast<double>(presented - start) / 1e6 : 0.0;
  }

 private:
  testsupport::ScratchDir home_;
  std::string stamp_;
  std::vector<std::string> variables_;
  std::vector<char*> environment_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both builds beside their floor: a bare GL program that presents one cleared frame, the least
// any GL program needs here. The three start in turn within each iteration, because this
// machine's speed drifts from one minute to the next; the excess of each build over the floor
// is taken within the iteration. The iteration time is the textured build's; the counters are
// medians. Each program's first start ever (nothing in the shader cache yet) is untimed and
// reported on its own.
void BM_FirstFrame(benchmark::State& state) {
  if (!testsupport::ensureTestDisplay()) return state.SkipWithError("no X server");
  const char* const programs[] = {VANTOREL_BIN_DIR "/vantorel-textured",
                                  VANTOREL_BIN_DIR "/vantorel-plain", VANTOREL_BARE_GLX_FRAME};
  const char* const names[] = {"textured", "plain", "floor"};
  FirstFrameTimer timers[3];  // a home and a shader cache for each program
  for (int p = 0; p < 3; ++p) {
    const double firstEver = timers[p].start(programs[p]);
    if (firstEver == 0) return state.SkipWithError("a program presented no frame");
    state.counters[std::string(names[p]) + "_first_ever_ms"] = firstEver;
  }
  std::vector<double> times[3], overFloor[2];
  for (auto _ : state) {
    double ms[3];
    for (int p = 0; p < 3; ++p) {
      ms[p] = timers[p].start(programs[p]);
      if (ms[p] == 0) return state.SkipWithError("a program presented no frame");
      times[p].push_back(ms[p]);
    }
    overFloor[0].push_back(ms[0] - ms[2]);
    overFloor[1].push_back(ms[1] - ms[2]);
    state.SetIterationTime(ms[0] / 1e3);
  }
  for (int p = 0; p < 3; ++p) state.counters[std::string(names[p]) + "_ms"] = median(times[p]);
  state.counters["textured_over_floor_ms"] = median(overFloor[0]);
  state.counters["plain_over_floor_ms"] = median(overFloor[1]);
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
