// A modal dialog described as data: caption, size, font and controls in tab order, with
// positions and sizes in dialog units. Every backend builds its dialogs from such a template.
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
