// The configuration dialog's template: the one source every backend builds the dialog from.
#pragma once

#include "platform/dialog_template.h"

constexpr int kIdBitsPP = 1002;
constexpr int kIdScreenWidth = 1003;
constexpr int kIdScreenHeight = 1004;
constexpr int kIdDesiredFps = 1005;
constexpr int kIdGravity = 1006;
constexpr int kIdBoxMass = 1007;

extern const platform::DialogTemplate configDialogTemplate;  // resource 101
