// Placeholder: the texture slots until the texture loader lands; removed with it.
#include "gl/image_texture.h"

GLuint texLowres, texPac, texMap, texBb1, texBb3, texBb2;
GLuint texInfo[6];
