// How long the textured build takes to get going: the whole texture set loaded into GL, each
// image on its own, and the programs from process start to their first presented frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gl/image_texture.h"
#include "shell/saver_main.h"
#include "test_display.h"
#include "test_pictures.h"

namespace {

void useCommittedImages() {
  std::snprintf(moduleDirectory, sizeof moduleDirectory, "%s/", VANTOREL_ASSETS_DIR);
}

void BM_LoadTextureSet(benchmark::State& state) {
  testsupport::GlTestContext context;
  if (!context.ok()) return state.SkipWithError("no GL context");
  useCommittedImages();
  for (auto _ : state) {
    if (!loadTextureSet()) return state.SkipWithError("the texture set did not load");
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
  useCommittedImages();
  const TextureSetEntry& entry = textureSet[state.range(0)];
  state.SetLabel(entry.path);
  for (auto _ : state) {
    GLuint name = 0;
    if (!loadImageTexture(entry.path, &name)) return state.SkipWithError("the image did not load");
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

// From just before the program is forked to the end of its first buffer swap, which the
// preloaded probe stamps before ending the program. Show mode, 640 x 480, default settings.
// Mesa's shader cache lives in the scratch home: an untimed first start fills it, as a user's
// first start ever does, and the timed starts find it filled.
void BM_FirstFrame(benchmark::State& state, const char* program) {
  if (!testsupport::ensureTestDisplay()) return state.SkipWithError("no X server");
  testsupport::ScratchDir home;
  const std::string stamp = home.path() + "/first-frame";
  const std::vector<std::string> ownVariables = {
      std::string("LD_PRELOAD=") + VANTOREL_FIRST_FRAME_PROBE,
      "VANTOREL_FIRST_FRAME_FILE=" + stamp,
      "HOME=" + home.path(),
      "XDG_CONFIG_HOME=" + home.path() + "/config",
      "XDG_CACHE_HOME=" + home.path() + "/cache",
  };
  // The first of two same-named variables is the one a program sees: ours replace the
  // inherited ones rather than follow them.
  auto ours = [&](const char* variable) {
    for (const std::string& own : ownVariables)
      if (std::strncmp(variable, own.c_str(), own.find('=') + 1) == 0) return true;
    return false;
  };
  std::vector<std::string> variables = ownVariables;
  for (char** e = environ; *e; ++e)
    if (!ours(*e)) variables.emplace_back(*e);
  std::vector<char*> environment;
  for (std::string& v : variables) environment.push_back(v.data());
  environment.push_back(nullptr);
  char* arguments[] = {const_cast<char*>(program), const_cast<char*>("/s"), nullptr};

  // Nanoseconds from the fork to the stamp; 0 when no frame was presented.
  auto startOnce = [&]() -> long long {
    std::remove(stamp.c_str());
    const long long start = monotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
      execve(program, arguments, environment.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    long long presented = 0;
    std::ifstream(stamp) >> presented;
    return presented > start ? presented - start : 0;
  };

  // A user's first start ever, with nothing in the shader cache, is reported on its own.
  const long long firstEver = startOnce();
  if (firstEver == 0) return state.SkipWithError("the program presented no frame");
  state.counters["first_ever_ms"] = static_cast<double>(firstEver) / 1e6;
  for (auto _ : state) {
    const long long elapsed = startOnce();
    if (elapsed == 0) return state.SkipWithError("the program presented no frame");
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
  }
}
BENCHMARK_CAPTURE(BM_FirstFrame, textured, VANTOREL_BIN_DIR "/vantorel-textured")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_FirstFrame, plain, VANTOREL_BIN_DIR "/vantorel-plain")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// The floor under both: what any GL program here needs to present a first (cleared) frame.
BENCHMARK_CAPTURE(BM_FirstFrame, bare_glx_floor, VANTOREL_BARE_GLX_FRAME)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
