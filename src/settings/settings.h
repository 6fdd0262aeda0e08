// The six stored settings, their per-user store and the configuration dialog.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The stored settings, with the built-in defaults; `settings = {}` brings those back.
struct Settings {
  std::int32_t bitsPP = 32;
  std::int32_t screenWidth = 640;
  std::int32_t screenHeight = 480;
  std::int32_t dFps = 999999;
  float sGravity = -10.005f;
  float boxMass = 0.02f;
};
extern Settings settings;

extern const char* const kSettingsKey;  // "Software\ScreenSaverVantorel"

// Reads the store into the settings; a missing key or value leaves the setting as it is.
void loadSettings();
// Reads the dialog's six fields into the settings and writes the store. When the store can't
// be written, a message box says so and why; the settings in memory keep the fields' values.
// When the save kept a damaged store aside, a message box says where.
bool saveSettings(platform::DialogHandle dialog);
std::intptr_t configDialogProcedure(platform::DialogHandle dialog, unsigned message,
                                    std::uintptr_t wParam, std::intptr_t lParam);
