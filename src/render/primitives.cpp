// Immediate-mode drawing at physics poses: coloured or textured boxes, the compiled unit
// sphere, and the ground (axes, grid and route lines, or one textured square).
// The colour, line width and texture coordinate each routine leaves current are relied on by
// the renderer, so they are part of each routine's contract.
#include "render/primitives.h"

#include <cassert>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "gl/build_flavour.h"
#include "physics/scene.h"

extern const int sphereSubdivision = 1;
View view;

namespace {

// Radius 1 icosahedron: a = 1/sqrt(1 + phi^2), b = phi/sqrt(1 + phi^2), rounded to float.
constexpr float kA = 0.5257311f;
constexpr float kB = 0.8506508f;

const float icosahedronVertices[12][3] = {
    {-kA, 0.0f, kB}, {kA, 0.0f, kB},  {-kA, 0.0f, -kB}, {kA, 0.0f, -kB},
    {0.0f, kB, kA},  {0.0f, kB, -kA}, {0.0f, -kB, kA},  {0.0f, -kB, -kA},
    {kB, kA, 0.0f},  {-kB, kA, 0.0f}, {kB, -kA, 0.0f},  {-kB, -kA, 0.0f},
};

const int icosahedronFaces[20][3] = {
    {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
};

// The sphere's faces cycle through these colours in the plain build.
const GLfloat kFaceColours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

constexpr float kAxisReach = 1250.0f;
constexpr float kGridReach = 2000.0f;
constexpr float kGridSpacing = 50.0f;
constexpr float kGroundHalf = 1500.0f;

// Midpoint of a and b pushed out onto the unit sphere. The sum of squares is kept in single
// precision, the root and its reciprocal in double, and the factor rounded back to single.
void unitMidpoint(const float* a, const float* b, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = (a[k] + b[k]) * 0.5f;
  const float squares = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
  const float factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squares)));
  for (int k = 0; k < 3; ++k) out[k] *= factor;
}

// One GL_LINES segment between two grid cells' centres, in integer world units.
void routeSegment(int fromX, int fromY, int toX, int toY) {
  assert(isGridCell(fromX, fromY) && isGridCell(toX, toY));  // routes come from findPath
  glBegin(GL_LINES);
  glVertex2f(static_cast<GLfloat>(kCellSize * fromX + kCellSize / 2),
             static_cast<GLfloat>(kCellSize * fromY + kCellSize / 2));
  glVertex2f(static_cast<GLfloat>(kCellSize * toX + kCellSize / 2),
             static_cast<GLfloat>(kCellSize * toY + kCellSize / 2));
  glEnd();
}

}  // namespace

// Pushes the modelview matrix and multiplies it by the pose; the caller pops. The engine
// stores the rotation row after row with a stride of 4, GL wants column-major.
void pushPose(const dReal* position, const dReal* rotation) {
  const GLfloat m[16] = {
      rotation[0], rotation[4], rotation[8],  0.0f,  //
      rotation[1], rotation[5], rotation[9],  0.0f,  //
      rotation[2], rotation[6], rotation[10], 0.0f,  //
      position[0], position[1], position[2],  1.0f,
  };
  glPushMatrix();
  glMultMatrixf(m);
}

void drawBoxAt(const dReal* position, const dReal* rotation, const dReal* sides) {
  pushPose(position, rotation);
  if (kTextured) drawTexturedBox(sides);
  else drawColouredBox(sides);
  glPopMatrix();
}

// A box centred on the current origin with smooth-shaded vertex colours: the four sides as one
// strip, then the top and bottom fans. Leaves the colour (0.3, 0.3, 0) current.
void drawColouredBox(const dReal* sides) {
  const GLfloat hx = sides[0] * 0.5f;
  const GLfloat hy = sides[1] * 0.5f;
  const GLfloat hz = sides[2] * 0.5f;

  // Sides x-, y+, x+, y-, closing on the edge the strip began with.
  glBegin(GL_TRIANGLE_STRIP);
  glNormal3f(-1.0f, 0.0f, 0.0f);
  glColor3f(0.0f, 0.5f, 0.0f);
  glVertex3f(-hx, -hy, -hz);
  glVertex3f(-hx, -hy, hz);
  glVertex3f(-hx, hy, -hz);
  glColor3f(0.11f, 0.0f, 0.3f);
  glVertex3f(-hx, hy, hz);
  glNormal3f(0.0f, 1.0f, 0.0f);
  glVertex3f(hx, hy, -hz);
  glColor3f(0.1f, 0.5f, 0.31f);
  glVertex3f(hx, hy, hz);
  glNormal3f(1.0f, 0.0f, 0.0f);
  glVertex3f(hx, -hy, -hz);
  glVertex3f(hx, -hy, hz);
  glNormal3f(0.0f, -1.0f, 0.0f);
  glColor3f(0.0f, 0.11f, 0.81f);
  glVertex3f(-hx, -hy, -hz);
  glVertex3f(-hx, -hy, hz);
  glEnd();

  glColor3f(0.0f, 0.6f, 0.2f);
  glBegin(GL_TRIANGLE_FAN);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glVertex3f(-hx, -hy, hz);
  glVertex3f(hx, -hy, hz);
  glColor3f(0.6f, 0.0f, 0.6f);
  glVertex3f(hx, hy, hz);
  glVertex3f(-hx, hy, hz);
  glEnd();

  glColor3f(0.0f, 0.3f, 0.5f);
  glBegin(GL_TRIANGLE_FAN);
  glNormal3f(0.0f, 0.0f, -1.0f);
  glVertex3f(-hx, -hy, -hz);
  glVertex3f(-hx, hy, -hz);
  glColor3f(0.3f, 0.3f, 0.0f);
  glVertex3f(hx, hy, -hz);
  glVertex3f(hx, -hy, -hz);
  glEnd();
}

// A box centred on the current origin with one whole copy of the bound texture on each face;
// no colour or normal. Leaves the texture coordinate (0, 1) current.
void drawTexturedBox(const dReal* sides) {
  const GLfloat hx = sides[0] * 0.5f;
  const GLfloat hy = sides[1] * 0.5f;
  const GLfloat hz = sides[2] * 0.5f;
  glBegin(GL_QUADS);
  // z = hz
  glTexCoord2f(0.0f, 0.0f); glVertex3f(-hx, -hy, hz);
  glTexCoord2f(1.0f, 0.0f); glVertex3f(hx, -hy, hz);
  glTexCoord2f(1.0f, 1.0f); glVertex3f(hx, hy, hz);
  glTexCoord2f(0.0f, 1.0f); glVertex3f(-hx, hy, hz);
  // z = -hz
  glTexCoord2f(1.0f, 0.0f); glVertex3f(-hx, -hy, -hz);
  glTexCoord2f(1.0f, 1.0f); glVertex3f(-hx, hy, -hz);
  glTexCoord2f(0.0f, 1.0f); glVertex3f(hx, hy, -hz);
  glTexCoord2f(0.0f, 0.0f); glVertex3f(hx, -hy, -hz);
  // y = hy
  glTexCoord2f(0.0f, 1.0f); glVertex3f(-hx, hy, -hz);
  glTexCoord2f(0.0f, 0.0f); glVertex3f(-hx, hy, hz);
  glTexCoord2f(1.0f, 0.0f); glVertex3f(hx, hy, hz);
  glTexCoord2f(1.0f, 1.0f); glVertex3f(hx, hy, -hz);
  // y = -hy
  glTexCoord2f(1.0f, 1.0f); glVertex3f(-hx, -hy, -hz);
  glTexCoord2f(0.0f, 1.0f); glVertex3f(hx, -hy, -hz);
  glTexCoord2f(0.0f, 0.0f); glVertex3f(hx, -hy, hz);
  glTexCoord2f(1.0f, 0.0f); glVertex3f(-hx, -hy, hz);
  // x = hx
  glTexCoord2f(1.0f, 0.0f); glVertex3f(hx, -hy, -hz);
  glTexCoord2f(1.0f, 1.0f); glVertex3f(hx, hy, -hz);
  glTexCoord2f(0.0f, 1.0f); glVertex3f(hx, hy, hz);
  glTexCoord2f(0.0f, 0.0f); glVertex3f(hx, -hy, hz);
  // x = -hx
  glTexCoord2f(0.0f, 0.0f); glVertex3f(-hx, -hy, -hz);
  glTexCoord2f(1.0f, 0.0f); glVertex3f(-hx, -hy, hz);
  glTexCoord2f(1.0f, 1.0f); glVertex3f(-hx, hy, hz);
  glTexCoord2f(0.0f, 1.0f); glVertex3f(-hx, hy, -hz);
  glEnd();
}

// The last colour and normal of the plain box's bottom fan, the last texture coordinate of the
// textured box's last face.
void leaveBoxState() {
  if (kTextured) {
    glTexCoord2f(0.0f, 1.0f);
  } else {
    glNormal3f(0.0f, 0.0f, -1.0f);
    glColor3f(0.3f, 0.3f, 0.0f);
  }
}

// The sphere list's last vertex is its last face's first corner, whatever the subdivision
// (each split face ends on its third point, the corner passed last); its last face colour is
// set when the list starts that face.
void leaveSphereState() {
  constexpr int kLastFace = static_cast<int>(std::size(icosahedronFaces)) - 1;
  glShadeModel(GL_SMOOTH);
  glNormal3fv(icosahedronVertices[icosahedronFaces[kLastFace][0]]);
  if (!kTextured) glColor3fv(kFaceColours[kLastFace % 3]);
  glDisable(GL_NORMALIZE);
}

// The unit sphere scaled to radius at the pose. The scale shortens the normals, so
// normalisation is on only for the sphere; the shade model is left smooth.
void drawSphereAt(const dReal* position, const dReal* rotation, dReal radius) {
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  pushPose(position, rotation);
  const GLdouble r = static_cast<GLdouble>(radius);
  glScaled(r, r, r);
  drawUnitSphere();
  glPopMatrix();
  glDisable(GL_NORMALIZE);
}

// Draws the unit sphere, compiling its display list on the first call (and drawing it in
// the same call). In the plain build faces run red, green, blue; the list leaves green current.
void drawUnitSphere() {
  if (view.sphereList == 0) {
    view.sphereList = glGenLists(1);
    glNewList(view.sphereList, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    int colour = 1;
    for (const int* face : icosahedronFaces) {
      if (!kTextured) glColor3fv(kFaceColours[colour - 1]);
      subdivideFace(icosahedronVertices[face[2]], icosahedronVertices[face[1]],
                    icosahedronVertices[face[0]], sphereSubdivision);
      colour = colour == 3 ? 1 : colour + 1;
    }
    glEnd();
    glEndList();
  }
  glCallList(view.sphereList);
}

// Emits the triangles of one face split level times into four; each point on the unit
// sphere is its own normal. Only called while the sphere list is being compiled.
void subdivideFace(const float* p1, const float* p2, const float* p3, int level) {
  if (level <= 0) {
    for (const float* p : {p1, p2, p3}) {
      glNormal3fv(p);
      glVertex3fv(p);
    }
    return;
  }
  float q1[3], q2[3], q3[3];
  unitMidpoint(p1, p2, q1);
  unitMidpoint(p2, p3, q2);
  unitMidpoint(p3, p1, q3);
  subdivideFace(p1, q1, q3, level - 1);
  subdivideFace(q1, p2, q2, level - 1);
  subdivideFace(q1, q2, q3, level - 1);
  subdivideFace(q3, q2, p3, level - 1);
}

// The three coordinate axes: x red, y blue, z green, 5 pixels wide. Each line carries its
// colour and a normal with its vertices, which gives it the boxes' vertex format (normal,
// colour, position): llvmpipe compiles shaders for each vertex format a frame draws, about
// 15 ms each on a start with an empty shader cache. The normal counts for nothing with lighting
// off, and the colours, 0 or 1 in each channel, come out exactly as a current colour would.
// Leaves green current.
void drawAxes() {
  glLineWidth(5.0f);
  const GLfloat ends[3][2][3] = {{{-kAxisReach, 0.0f, 0.0f}, {kAxisReach, 0.0f, 0.0f}},
                                 {{0.0f, -kAxisReach, 0.0f}, {0.0f, kAxisReach, 0.0f}},
                                 {{0.0f, 0.0f, -kAxisReach}, {0.0f, 0.0f, kAxisReach}}};
  const GLfloat colours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
  for (int axis = 0; axis < 3; ++axis) {
    glBegin(GL_LINES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glColor3fv(colours[axis]);
    glVertex3fv(ends[axis][0]);
    glVertex3fv(ends[axis][1]);
    glEnd();
  }
}

// Ground lines on the cell borders, every 50 units from -2000 to 2000 both ways (81 each).
// Their colour stays current rather than travelling with the vertices as the axes' does:
// interpolated, its blue of 0.3 comes out one step off.
void drawGrid() {
  glLineWidth(1.0f);
  glColor3f(0.2f, 0.4f, 0.3f);
  for (float v = -kGridReach; v <= kGridReach; v += kGridSpacing) {
    glBegin(GL_LINES);
    glVertex3f(-kGridReach, v, 0.0f);
    glVertex3f(kGridReach, v, 0.0f);
    glVertex3f(v, -kGridReach, 0.0f);
    glVertex3f(v, kGridReach, 0.0f);
    glEnd();
  }
}

// Every plane's whole stored route, start cell to destination, as lines on the ground.
void drawRoutes() {
  for (const Plane& plane : scene.planes) {
    glLineWidth(2.0f);
    assert(plane.PFpathLength < kRouteCapacity);
    for (int i = plane.PFpathLength; i >= 1; --i) {
      glColor3f(0.6f, 1.0f, 0.2f);
      routeSegment(plane.pathX[i], plane.pathY[i], plane.pathX[i - 1], plane.pathY[i - 1]);
    }
  }
}

// The textured build's ground: one copy of the bound texture over 3000 x 3000 units.
// Leaves the texture coordinate (0, 1) current.
void drawGroundQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-kGroundHalf, -kGroundHalf, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(kGroundHalf, -kGroundHalf, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(kGroundHalf, kGroundHalf, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-kGroundHalf, kGroundHalf, 0.0f);
  glEnd();
}
