// Placeholder for the renderer, the overlay font and frame pacing while they are written.
#include "gl/overlay_font.h"
#include "render/scene_renderer.h"
#include "shell/frame_pacing.h"

GLuint fontListBase;
void buildOverlayFont() {}
void printOverlay(const char*, ...) {}
void deleteOverlayFont() {}
int cameraMode = 1;
bool renderFrame() { return true; }
float fpsNow;
float sleepTime;
float desiredFps;
void paceFrame() {}
