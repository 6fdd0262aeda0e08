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
};
extern View view;

void pushPose(const dReal* position, const dReal* rotation);
void drawBoxAt(const dReal* position, const dReal* rotation, const dReal* sides);
void drawColouredBox(const dReal* sides);
void drawTexturedBox(const dReal* sides);
void drawSphereAt(const dReal* position, const dReal* rotation, dReal radius);
void drawUnitSphere();
void subdivideFace(const float* p1, const float* p2, const float* p3, int level);
void drawAxes();
void drawGrid();
void drawRoutes();
void drawGroundQuad();
