// The POSIX settings store's seam for its tests.
#pragma once

namespace platform::posix {

// Called by a save once it has read the settings file and before it keeps anything aside or
// replaces it (null in the programs): the tests play another program's save into this gap,
// which a slow disk can make as wide.
extern void (*afterSaveRead)();

}  // namespace platform::posix
