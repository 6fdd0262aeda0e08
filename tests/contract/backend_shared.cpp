// What the contract's windowing backends share on their side of the test.
#include <GL/gl.h>

#include <chrono>

#include "backend.h"

namespace contract {

std::thread answerUntilGone(std::function<bool()> answerOnce) {
  // The callable is copied into the thread, which outlives this call.
  return std::thread([answerOnce] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool seen = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (answerOnce()) {
        // From here a false answer means the box has gone; before, it only means not up yet, so
        // the search goes on.
        seen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      } else if (seen) {
        return;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  });
}

bool clearAndReadBack(const float colour[3], unsigned char pixel[3]) {
  glClearColor(colour[0], colour[1], colour[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // One RGB pixel is a three-byte row, which the default alignment of 4 doesn't match.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
  // An error left pending by earlier GL calls also gives false.
  return glGetError() == GL_NO_ERROR;
}

}  // namespace contract
