// The headless backend under the contract: messages, the store and time, nothing on a screen.
#include "backend.h"

namespace contract {

const BackendTraits kBackend = {"null", false, false, false, true, true, 1};

bool prepareBackend(const std::string&) { return true; }

bool pressKey(platform::WindowHandle, const char*, bool, Held) { return false; }

bool cursorShownOver(platform::WindowHandle) { return false; }

}  // namespace contract
