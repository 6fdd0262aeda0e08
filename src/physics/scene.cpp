// The one instance of the scene's shared data: engine handles, plane table and city grid.
// All of it is zero at program start; buildScene fills it and destroyWorld empties it again.
#include "physics/scene.h"

Scene scene;
