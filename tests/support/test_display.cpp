// A private Xvfb for the test process, and GL windows on it.
#include "test_display.h"

#include <GL/gl.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

pid_t serverPid = 0;

void stopServer() {
  if (serverPid > 0) {
    kill(serverPid, SIGTERM);
    waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
}

// The text for use inside single quotes in a shell command.
std::string escapeQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out;
}

std::intptr_t testWindowProcedure(platform::WindowHandle window, unsigned kind,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
  return platform::defaultWindowProcedure(window, kind, wParam, lParam);
}

}  // namespace

bool ensureTestDisplay() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  if (const char* given = std::getenv("VANTOREL_TEST_DISPLAY")) {
    setenv("DISPLAY", given, 1);
    state = 1;
    return true;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    state = -1;
    return false;
  }
  serverPid = fork();
  if (serverPid == 0) {
    close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    const int devNull = open("/dev/null", 1);
    if (devNull >= 0) {
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    // -noreset: the server would otherwise reset whenever its last client leaves, refusing
    // whoever connects at that moment (the programs a benchmark starts one after another).
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[32] = {};
  ssize_t got = 0, n = 0;
  while (got < static_cast<ssize_t>(sizeof buffer) - 1 &&
         (n = read(pipeFds[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
    got += n;
    if (buffer[got - 1] == '\n') break;
  }
  close(pipeFds[0]);
  if (got <= 0) {
    stopServer();
    state = -1;
    return false;
  }
  std::string display = ":" + std::string(buffer, static_cast<std::size_t>(got));
  while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
  setenv("DISPLAY", display.c_str(), 1);
  std::atexit(stopServer);
  state = 1;
  return true;
}

GlTestContext::GlTestContext(int width, int height) : width_(width), height_(height) {
  if (!ensureTestDisplay()) return;
  static bool registered = platform::registerWindowClass("VantorelTest", testWindowProcedure);
  if (!registered) return;
  window_ = platform::createWindow("VantorelTest", "test", platform::WindowStyle::Overlapped,
                                   width, height, 0);
  if (!window_) return;
  dc_ = platform::getDeviceContext(window_);
  const int format = platform::choosePixelFormat(dc_, platform::PixelFormatRequest{});
  if (!format || !platform::setPixelFormat(dc_, format)) return;
  platform::RenderContext rc = platform::createRenderContext(dc_);
  if (!rc) return;
  if (!platform::makeCurrent(dc_, rc)) {
    platform::deleteRenderContext(rc);
    return;
  }
  platform::showWindow(window_);
  glViewport(0, 0, width, height);
  context_ = rc;
}

GlTestContext::~GlTestContext() {
  if (context_) {
    platform::makeCurrent(0, 0);
    platform::deleteRenderContext(context_);
  }
  if (window_) platform::destroyWindow(window_);
}

BoxAnswer::BoxAnswer(const std::string& title, const std::string& keys) {
  // Keys sent while the box is still starting up can be lost: until the box is gone, send
  // them again (so keys must be safe to repeat, e.g. "Return" or "Escape"). Every xdotool call
  // has a time limit. A box that can't be answered would block the test for good, so the
  // answerer then lists the windows and sends the test SIGTERM, which closes open boxes.
  const std::string find =
      "timeout 5 xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null";
  const std::string script =
      "for i in $(seq 40); do w=$(" + find + " | head -n 1); "
      "if [ -n \"$w\" ]; then timeout 5 xdotool windowfocus $w; sleep 0.2; "
      "timeout 5 xdotool key --delay 100 " + keys + "; "
      "for j in $(seq 10); do sleep 0.3; [ -z \"$(" + find + ")\" ] && exit 0; done; "
      "else sleep 0.5; fi; done; "
      "echo \"BoxAnswer: no answer to the box " + title + "\" >&2; xwininfo -root -tree >&2; "
      "kill -TERM " + std::to_string(getpid()) + "; exit 1";
  const std::string command = "sh -c '" + escapeQuotes(script) + "' >/dev/null";
  thread_ = std::thread([this, command] { status_ = std::system(command.c_str()); });
}

BoxAnswer::~BoxAnswer() {
  if (thread_.joinable()) thread_.join();
}

bool BoxAnswer::answered() {
  if (thread_.joinable()) thread_.join();
  return status_ == 0;
}

std::vector<std::uint8_t> GlTestContext::readBackBuffer() const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace testsupport
