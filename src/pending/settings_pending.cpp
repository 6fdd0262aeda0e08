// Placeholder for the settings while they are written.
#include "settings/settings.h"

// Holds the settings at fixed starting values, which loadSettings leaves untouched, and defines
// the config dialog's template and procedure.
std::int32_t bitsPP = 32;
std::int32_t screenWidth = 640;
std::int32_t screenHeight = 480;
std::int32_t dFps = 999999;
float sGravity = -10.005f;
float boxMass = 0.02f;
void loadSettings() {}
// Ignores its arguments and answers 0 to every call.
std::intptr_t configDialogProcedure(platform::DialogHandle, unsigned, std::uintptr_t, std::intptr_t) { return 0; }

#include "resources/config_dialog.h"
const platform::DialogTemplate configDialogTemplate = {101, "Screen Saver Config.", 0, 0, 269, 130,
                                                       "MS Sans Serif", 8, nullptr, 0};
