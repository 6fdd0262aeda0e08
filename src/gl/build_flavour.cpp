// The only file compiled differently for the two programs: the `textured` definition decides
// which build this is, and everything else reads kTextured.
#include "gl/build_flavour.h"

#ifdef textured
extern const bool kTextured = true;
#else
extern const bool kTextured = false;
#endif
