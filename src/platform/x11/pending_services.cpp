// Placeholders for X11 services still being written. Each section goes away when its real
// implementation lands in a file of its own.
#include "platform/platform.h"

namespace platform {

// --- pictures
Picture* loadPicture(const char*) { return nullptr; }
void getPictureSize(const Picture*, int& width, int& height) { width = height = 0; }
void releasePicture(Picture*) {}
Bitmap* createBitmap(int, int, unsigned char**) { return nullptr; }
void renderPicture(const Picture*, Bitmap*) {}
void deleteBitmap(Bitmap*) {}

}  // namespace platform
