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
// Reads the dialog's six fields into the settings: whole numbers from 1 up (bits per pixel up
// to 64) and decimal numbers (with a point, or the user's decimal comma), blanks around them
// allowed. When a field holds anything else, a box over the dialog names the field as the
// dialog labels it, the settings stay as they were, and the result is false.
bool readSettingsFields(platform::DialogHandle dialog);
// Writes the settings to the store. When the store can't be written, a message box says so
// and why; the settings in memory keep their values. When the save kept a damaged store
// aside, a message box says where.
bool saveSettings();
std::intptr_t configDialogProcedure(platform::DialogHandle dialog, unsigned message,
                                    std::uintptr_t wParam, std::intptr_t lParam);
