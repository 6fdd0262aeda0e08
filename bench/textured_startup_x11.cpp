// How long the textured build takes to get going: the whole texture set loaded into GL, each
// image on its own, and the programs from process start to their first presented frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
// the program. Home, settings, Mesa's shader cache and the decoded pictures live in a scratch
// folder.
class FirstFrameTimer {
 public:
  FirstFrameTimer()
      : stamp_(home_.path() + "/first-frame"),
        shaderCache_(home_.path() + "/shader-cache"),
        pictureCache_(home_.path() + "/cache") {
    const std::vector<std::string> own = {
        std::string("LD_PRELOAD=") + VANTOREL_FIRST_FRAME_PROBE,
        "VANTOREL_FIRST_FRAME_FILE=" + stamp_,
        "HOME=" + home_.path(),
        "XDG_CONFIG_HOME=" + home_.path() + "/config",
        "XDG_CACHE_HOME=" + pictureCache_,
        "MESA_SHADER_CACHE_DIR=" + shaderCache_,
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

  struct Start {
    double ms = 0;     // to the first presented frame; 0 when none was presented
    double cpuMs = 0;  // the processor time the program took, all its threads
  };

  // Starts the program once. With empty caches it starts as it does the first time ever:
  // Mesa compiles every shader the first frame needs, and the textured build decodes every
  // picture. The processor time is the steadier figure when other work shares the machine.
  Start start(const char* program, bool emptyCaches) {
    std::remove(stamp_.c_str());
    if (emptyCaches) {
      std::filesystem::remove_all(shaderCache_);
      std::filesystem::remove_all(pictureCache_);
    }
    char* arguments[] = {const_cast<char*>(program), const_cast<char*>("/s"), nullptr};
    const long long start = monotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
      execve(program, arguments, environment_.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    long long presented = 0;
    std::ifstream(stamp_) >> presented;
    Start result;
    result.ms = presented > start ? static_cast<double>(presented - start) / 1e6 : 0.0;
    result.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return result;
  }

 private:
  testsupport::ScratchDir home_;
  std::string stamp_;
  std::string shaderCache_;
  std::string pictureCache_;  // $XDG_CACHE_HOME, where the decoded pictures are kept
  std::vector<std::string> variables_;
  std::vector<char*> environment_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TimedProgram {
  std::string name, path;
};

// The programs timed: the floor first, then both builds; with VANTOREL_STARTUP_BASELINE naming
// a folder holding an earlier build's two programs (and the textured one's images), those too,
// as "textured_before" and "plain_before", so that a change is measured against what it
// changes under the same load.
std::vector<TimedProgram> timedPrograms() {
  std::vector<TimedProgram> programs = {{"floor", VANTOREL_BARE_GLX_FRAME},
                                        {"textured", VANTOREL_BIN_DIR "/vantorel-textured"},
                                        {"plain", VANTOREL_BIN_DIR "/vantorel-plain"}};
  if (const char* baseline = std::getenv("VANTOREL_STARTUP_BASELINE")) {
    programs.push_back({"textured_before", std::string(baseline) + "/vantorel-textured"});
    programs.push_back({"plain_before", std::string(baseline) + "/vantorel-plain"});
  }
  return programs;
}

// Both builds beside their floor: a bare GL program that presents one cleared frame, the least
// any GL program needs here. The programs start in turn within each iteration, because this
// machine's speed drifts from one minute to the next; the excess of each build over the floor
// is taken within the iteration. The iteration time is the textured build's; the counters are
// medians, of the time to the first frame and of the processor time each start took (steadier
// while other work shares the machine). Argument 0 starts with the shader cache and decoded
// pictures the previous start left (after one untimed start that fills them); argument 1
// empties both before every start, as at the first start ever. (The files the shader cache
// then holds do not count the shaders compiled: the probe ends the program before Mesa's
// writer thread has stored them all.)
void BM_FirstFrame(benchmark::State& state) {
  if (!testsupport::ensureTestDisplay()) return state.SkipWithError("no X server");
  const bool emptyCaches = state.range(0) == 1;
  state.SetLabel(emptyCaches ? "empty caches" : "warm caches");
  const std::vector<TimedProgram> programs = timedPrograms();
  const std::size_t count = programs.size();
  std::vector<FirstFrameTimer> timers(count);  // a home and caches for each program
  if (!emptyCaches)
    for (std::size_t p = 0; p < count; ++p)
      if (timers[p].start(programs[p].path.c_str(), false).ms == 0)
        return state.SkipWithError(("no frame from " + programs[p].path).c_str());
  std::vector<std::vector<double>> times(count), overFloor(count), cpu(count), cpuOverFloor(count);
  for (auto _ : state) {
    std::vector<FirstFrameTimer::Start> starts(count);
    for (std::size_t p = 0; p < count; ++p) {
      starts[p] = timers[p].start(programs[p].path.c_str(), emptyCaches);
      if (starts[p].ms == 0)
        return state.SkipWithError(("no frame from " + programs[p].path).c_str());
      times[p].push_back(starts[p].ms);
      overFloor[p].push_back(starts[p].ms - starts[0].ms);
      cpu[p].push_back(starts[p].cpuMs);
      cpuOverFloor[p].push_back(starts[p].cpuMs - starts[0].cpuMs);
    }
    state.SetIterationTime(starts[1].ms / 1e3);
  }
  for (std::size_t p = 0; p < count; ++p) {
    const std::string& name = programs[p].name;
    state.counters[name + "_ms"] = median(times[p]);
    state.counters[name + "_cpu_ms"] = median(cpu[p]);
    if (p > 0) {
      state.counters[name + "_over_floor_ms"] = median(overFloor[p]);
      state.counters[name + "_cpu_over_floor_ms"] = median(cpuOverFloor[p]);
    }
  }
}
BENCHMARK(BM_FirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
