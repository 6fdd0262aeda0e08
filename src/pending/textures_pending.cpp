// Placeholder for the texture set while it is written.
#include "gl/image_texture.h"

bool loadTextureSet() { return false; }
