// One frame of the city: the overlay lines, the camera that follows plane 0, then every
// object at its pose from the physics engine.
#include "render/scene_renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <iterator>

#include "gl/build_flavour.h"
#include "gl/image_texture.h"
#include "gl/overlay_font.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "render/primitives.h"
#include "render/view_volume.h"


namespace {

constexpr int kCrateTextureCount = 4;  // info\1.jpg .. info\4.jpg, by crate index
constexpr int kBlockTexture = 5;       // info\6.jpg
constexpr int kPictureSlots = static_cast<int>(std::size(TextureSlots{}.texInfo));
static_assert(kCrateTextureCount <= kPictureSlots && kBlockTexture < kPictureSlots,
              "the crates' and blocks' pictures are in the set");

void bindTexture(GLuint texture) {
  if (kTextured) glBindTexture(GL_TEXTURE_2D, texture);
}

// What the frame's camera can show, from the matrices in force once it is applied.
ViewVolume currentViewVolume() {
  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  return ViewVolume::fromMatrices(projection, modelview);
}

// True when the shape is to be drawn: it may show, or every shape is sent.
bool sendable(bool mayShow) {
  if (!view.skipUnseen || mayShow) return true;
  ++view.unseenSkipped;
  return false;
}

// A box centred at its position, posed and sized as given, or only the state it would leave.
void drawBoxIn(const ViewVolume& volume, const dReal* position, const dReal* rotation,
               const dReal* sides) {
  if (sendable(volume.mayShowBox(position, rotation, sides)))
    drawBoxAt(position, rotation, sides);
  else
    leaveBoxState();
}

// A box whose size and pose both come from its geom (tower blocks, billboard).
void drawGeomBox(const ViewVolume& volume, dGeomID geom) {
  dVector3 sides;
  dGeomBoxGetLengths(geom, sides);
  drawBoxIn(volume, dGeomGetPosition(geom), dGeomGetRotation(geom), sides);
}

// A box sized by its geom and posed by its body (crates, plane boxes, tall box, sheds).
void drawBodyBox(const ViewVolume& volume, dBodyID body, dGeomID geom) {
  dVector3 sides;
  dGeomBoxGetLengths(geom, sides);
  drawBoxIn(volume, dBodyGetPosition(body), dBodyGetRotation(body), sides);
}

void drawGeomSphere(const ViewVolume& volume, dGeomID geom) {
  const dReal* position = dGeomGetPosition(geom);
  const dReal radius = dGeomSphereGetRadius(geom);
  if (sendable(volume.mayShow(position, static_cast<double>(radius))))
    drawSphereAt(position, dGeomGetRotation(geom), radius);
  else
    leaveSphereState();
}

// The three lines sit at distance 1 in front of the eye, under the frame's translation by
// (0, 0, -1) and before the camera, so they stay put in the lower left. They take whatever
// colour the previous frame's drawing left current.
void printOverlayLines(const OverlayReadings& readings, const dReal* ball,
                       const dReal* ballVelocity) {
  const OverlayBatch batch;
  glRasterPos2f(-0.45f, -0.33f);
  printOverlay("sleepTime:[%.2f]fpsNow[%.2f],Gravity:[%.5f],boxMass:[%.5f],Sensing0[%d],Sensing1[%d]",
               static_cast<double>(readings.sleepTime), static_cast<double>(readings.fpsNow),
               static_cast<double>(readings.gravity), static_cast<double>(readings.boxMass),
               static_cast<int>(scene.planes[0].sensed),
               static_cast<int>(scene.planes[1].sensed));
  glRasterPos2f(-0.45f, -0.37f);
  printOverlay("BALL : posx:[%f], posy:[%f], posz:[%f], zforce:[%f], zinc:[%f]",
               static_cast<double>(ball[0]), static_cast<double>(ball[1]),
               static_cast<double>(ball[2]), static_cast<double>(tuning.zforce),
               static_cast<double>(tuning.zinc));
  glRasterPos2f(-0.45f, -0.35f);
  printOverlay("BALLV: velx:[%.3f], vely:[%.3f], velz:[%.3f], desiredZ:[%.3f]",
               static_cast<double>(ballVelocity[0]), static_cast<double>(ballVelocity[1]),
               static_cast<double>(ballVelocity[2]), static_cast<double>(tuning.desiredZ));
}

// Looks at plane 0's fuselage from the eye point of the camera mode, z up. A mode outside
// 1..5 applies no camera.
void applyCamera(const dReal* fuselage) {
  const dBodyID body = scene.planes[0].fuselageBody;
  dVector3 eye;
  switch (view.cameraMode) {
    case 1:  // behind and above, in the fuselage's own frame
      dBodyGetRelPointPos(body, -30, 0, 10, eye);
      break;
    case 2:  // out on the right side
      dBodyGetRelPointPos(body, 0, -30, 3, eye);
      break;
    case 3:  // fixed, high above the middle of the city
      eye[0] = 625;
      eye[1] = 625;
      eye[2] = 1000;
      break;
    case 4:  // far behind, 200 units higher
      dBodyGetRelPointPos(body, -200, 0, 10, eye);
      eye[2] += 200;
      break;
    case 5:  // behind, at a fixed height above the ground
      dBodyGetRelPointPos(body, -30, 0, 10, eye);
      eye[2] = 10;
      break;
    default:
      return;
  }
  gluLookAt(eye[0], eye[1], eye[2], fuselage[0], fuselage[1], fuselage[2], 0.0, 0.0, 1.0);
}

}  // namespace

// Draws the frame into the buffers beginGlFrame has cleared, starting from its
// translation by (0, 0, -1); does not clear, reset or swap. Always true.
bool renderFrame(const OverlayReadings& readings) {
  const Plane& lead = scene.planes[0];
  const dReal* ball = dBodyGetPosition(lead.tailBody);
  const dReal* ballVelocity = dBodyGetLinearVel(lead.tailBody);
  const dReal* fuselage = dBodyGetPosition(lead.fuselageBody);

  printOverlayLines(readings, ball, ballVelocity);
  applyCamera(fuselage);
  const ViewVolume volume = currentViewVolume();
  view.unseenSkipped = 0;

  if (kTextured) {
    bindTexture(textures.texMap);
    drawGroundQuad();
  } else {
    drawAxes();
    drawGrid();
    drawRoutes();
  }

  for (dGeomID block : scene.blockGeoms) {
    bindTexture(textures.texInfo[kBlockTexture]);
    drawGeomBox(volume, block);
  }

  bindTexture(textures.texBb1);
  drawGeomBox(volume, scene.billboardGeom);

  for (int i = 0; i < kCrateCount; ++i) {
    // A crate the engine has put to rest shows the low-resolution picture.
    if (kTextured)
      bindTexture(dBodyIsEnabled(scene.crates[i].body) ? textures.texInfo[i % kCrateTextureCount]
                                                       : textures.texLowres);
    drawBodyBox(volume, scene.crates[i].body, scene.crates[i].geom);
  }

  bindTexture(textures.texPac);
  for (const Plane& plane : scene.planes) {
    drawGeomSphere(volume, plane.tailGeom);
    drawGeomSphere(volume, plane.leftTipGeom);
    drawGeomSphere(volume, plane.rightTipGeom);
    if (plane.projectileCount > 0) drawGeomSphere(volume, plane.projectileGeom);
    drawBodyBox(volume, plane.fuselageBody, plane.fuselageGeom);
    drawBodyBox(volume, plane.wingBody, plane.wingGeom);
  }

  bindTexture(textures.texPac);
  drawBodyBox(volume, scene.tallBoxBody, scene.tallBoxGeom);

  // No texture is bound for the sheds: they keep the planes' picture.
  for (const auto& shed : scene.sheds)
    for (const BodyGeom& box : shed) drawBodyBox(volume, box.body, box.geom);

  return true;
}
