// Draws one frame: overlay lines, camera, then every object of the scene.
#pragma once

extern int cameraMode;  // 1..5

bool renderFrame();
