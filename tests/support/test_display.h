// Test support: a private X server and a window with a current GL context, made through the
// platform layer, so GL code is tested in a real Mesa context.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

// Starts a private Xvfb once per test process and points DISPLAY at it. Must run before the
// first platform call that needs the display. VANTOREL_TEST_DISPLAY=:N uses that server instead.
bool ensureTestDisplay();

// A mapped window of the given client size with a current, double-buffered GL context.
class GlTestContext {
 public:
  explicit GlTestContext(int width = 128, int height = 128);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  bool ok() const { return context_ != 0; }
  platform::WindowHandle window() const { return window_; }
  platform::DeviceContext deviceContext() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // RGB bytes of the back buffer, bottom row first.
  std::vector<std::uint8_t> readBackBuffer() const;

 private:
  int width_, height_;
  platform::WindowHandle window_ = 0;
  platform::DeviceContext dc_ = 0;
  platform::RenderContext context_ = 0;
};

// Answers the next message box titled `title` as a user would: waits for it to appear, gives
// it the focus and presses `keys` (xdotool key names that are safe to send again, e.g. "Return",
// "Escape" or "alt+n"), again until the box is gone. Runs on a thread of its own while the
// test's call blocks in the box; the destructor waits for it.
class BoxAnswer {
 public:
  BoxAnswer(const std::string& title, const std::string& keys);
  ~BoxAnswer();
  BoxAnswer(const BoxAnswer&) = delete;
  BoxAnswer& operator=(const BoxAnswer&) = delete;
  // True when the box appeared and the keys were sent (valid after the thread has ended).
  bool answered();

 private:
  std::thread thread_;
  int status_ = -1;
};

}  // namespace testsupport
