// Resource 101, the configuration dialog: its seventeen controls in template order, which is
// also the tab order. Positions and sizes are in dialog units.
#include "resources/config_dialog.h"

namespace {

using platform::ControlKind;
using platform::DialogControl;

constexpr const char* kHint =
    "Bits:  16,24,32,64\nWidth: 640,800,1024\nHeight:400,600, 768\nFps:   30 (1%cpu/P4)\n"
    "Gravity: 0.005\nBox mass:0.005";

// kind, id, text, x, y, width, height, tab stop, group. OK is the one default button: Enter in
// any field confirms what was typed (a dialog manager takes the last of several defaults).
constexpr DialogControl kControls[] = {
    {ControlKind::DefaultPushButton, 1, "OK", 88, 107, 33, 12, true, false},
    {ControlKind::StaticRight, -1, "Bits per pixel", 13, 12, 95, 11, false, true},
    {ControlKind::GroupBox, -1, "", 7, 0, 157, 126, false, false},
    {ControlKind::Edit, kIdBitsPP, "", 119, 8, 40, 14, true, false},
    {ControlKind::PushButton, 2, "Cancel", 126, 107, 34, 12, true, false},
    {ControlKind::StaticRight, -1, "Screen height", 13, 44, 95, 11, false, true},
    {ControlKind::StaticRight, -1, "Screen width", 13, 28, 95, 11, false, true},
    {ControlKind::Edit, kIdScreenWidth, "", 119, 24, 40, 14, true, false},
    {ControlKind::Edit, kIdScreenHeight, "", 119, 40, 40, 14, true, false},
    {ControlKind::Edit, kIdDesiredFps, "", 119, 56, 40, 14, true, false},
    {ControlKind::StaticRight, -1, "Desired Fps", 13, 60, 95, 11, false, true},
    {ControlKind::StaticLeft, -1, kHint, 179, 60, 72, 51, false, true},
    {ControlKind::Edit, kIdGravity, "", 119, 72, 40, 14, true, false},
    {ControlKind::Edit, kIdBoxMass, "", 120, 88, 40, 14, true, false},
    {ControlKind::StaticRight, -1, "Gravity", 13, 77, 95, 11, false, true},
    {ControlKind::StaticRight, -1, "Box mass", 12, 92, 95, 11, false, true},
    {ControlKind::GroupBox, -1, "Saver Settings.", 165, 37, 96, 89, false, false},
};

}  // namespace

const platform::DialogTemplate configDialogTemplate = {
    101, "Screen Saver Config.", 0, 0, 269, 130, "MS Sans Serif", 8,
    kControls, static_cast<int>(sizeof kControls / sizeof kControls[0])};
