// Key symbols (X11's and xkbcommon's numbering) as virtual-key codes. Private to src/platform.
#pragma once

#include <cstdint>

namespace platform::posix {

// The virtual-key code of a key symbol; 0 for a key the saver has no code for.
unsigned virtualKeyOfKeysym(std::uint32_t keysym);

}  // namespace platform::posix
