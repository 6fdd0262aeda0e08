// The GL driver's shader cache, turned off for a run whose cache disk is full. Private to the
// POSIX backends.
#pragma once

namespace platform::posix {

// Turns Mesa's shader cache off for this run (and says so on standard error) when the file
// system it would be written to has too little room left; a user's own setting of the switch
// stands. Call before the first GL or GLX call: the driver reads its environment as it starts.
void turnOffShaderCacheOnFullDisk();

}  // namespace platform::posix
