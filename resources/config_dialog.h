// The configuration dialog's template: caption, size, font and controls in tab order, with
// positions and sizes in dialog units. Every backend builds the dialog from this one source.
#pragma once

namespace platform {

enum class ControlKind { PushButton, DefaultPushButton, StaticRight, StaticLeft, GroupBox, Edit };

struct DialogControl {
  ControlKind kind;
  int id;            // -1 for controls the program never addresses
  const char* text;  // may be empty
  int x, y, width, height;  // dialog units
  bool tabStop;
  bool group;
};

struct DialogTemplate {
  int resourceId;
  const char* caption;
  int x, y, width, height;  // dialog units
  const char* fontName;
  int fontPoints;
  const DialogControl* controls;
  int controlCount;
};

}  // namespace platform

constexpr int kIdBitsPP = 1002;
constexpr int kIdScreenWidth = 1003;
constexpr int kIdScreenHeight = 1004;
constexpr int kIdDesiredFps = 1005;
constexpr int kIdGravity = 1006;
constexpr int kIdBoxMass = 1007;

extern const platform::DialogTemplate configDialogTemplate;  // resource 101
