// Immediate-mode drawing of boxes, spheres and the ground at physics poses.
#pragma once

#include <GL/gl.h>
#include <ode/ode.h>

extern const int sphereSubdivision;
// What the drawing keeps between frames; `view = {}` starts it again (a new context needs a
// new sphere list).
struct View {
  int cameraMode = 1;     // 1..5, cycled by the C key
  GLuint sphereList = 0;  // the unit sphere's display list, made on first use
  // Boxes and spheres the camera can't show are not sent, only the state they would leave;
  // off, every one is drawn (the reference frames compare with).
  bool skipUnseen = true;
  int unseenSkipped = 0;  // how many the last frame skipped
};
extern View view;

void pushPose(const dReal* position, const dReal* rotation);
void drawBoxAt(const dReal* position, const dReal* rotation, const dReal* sides);
void drawColouredBox(const dReal* sides);
void drawTexturedBox(const dReal* sides);
void drawSphereAt(const dReal* position, const dReal* rotation, dReal radius);
// The current colour, normal, texture coordinate and switches drawing a box or a sphere
// leaves, set without drawing it.
void leaveBoxState();
void leaveSphereState();
void drawUnitSphere();
void subdivideFace(const float* p1, const float* p2, const float* p3, int level);
void drawAxes();
void drawGrid();
void drawRoutes();
void drawGroundQuad();
