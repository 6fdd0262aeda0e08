// The six stored settings, their per-user store and the configuration dialog.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern std::int32_t bitsPP;
extern std::int32_t screenWidth;
extern std::int32_t screenHeight;
extern std::int32_t dFps;
extern float sGravity;
extern float boxMass;

extern const char* const kSettingsKey;  // "Software\ScreenSaverVantorel"

// Reads the store into the settings; a missing key or value leaves the setting as it is.
void loadSettings();
// Reads the dialog's six fields into the settings and writes the store. When the store can't
// be written, a message box says so and why; the settings in memory keep the fields' values.
bool saveSettings(platform::DialogHandle dialog);
std::intptr_t configDialogProcedure(platform::DialogHandle dialog, unsigned message,
                                    std::uintptr_t wParam, std::intptr_t lParam);
// Back to the built-in defaults (for tests).
void resetSettings();
