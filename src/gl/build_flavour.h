// Which of the two programs this is: the plain build or the textured one. The value comes
// from the one file compiled with or without the `textured` definition.
#pragma once

extern const bool kTextured;
