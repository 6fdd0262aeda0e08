// The headless backend under the contract: messages, the store and time, nothing on a screen.
#include "backend.h"

namespace contract {

const BackendTraits kBackend = {"null", false, false, false, true, true, 1, false, false, false, false,
                                false, false};

bool prepareBackend(const std::string&) { return true; }

bool pressKey(platform::WindowHandle, const char*, bool, Held) { return false; }

bool cursorShownOver(platform::WindowHandle) { return false; }

bool movePointer(platform::WindowHandle, int, int) { return false; }

std::thread answerBox(const char*, platform::MessageBoxResult) { return std::thread(); }

bool clearAndReadBack(const float*, unsigned char*) { return false; }

}  // namespace contract
