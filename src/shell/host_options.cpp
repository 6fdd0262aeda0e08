// The X11 host's words, their help and their settings-form controls: the one table the parser,
// the help text and the xscreensaver forms (written at build time) all read.
#include "shell/host_options.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/launch.h"

namespace {

FormWidget command() { return {FormControl::Command, "", "", {}}; }
FormWidget select(const char* id, std::vector<FormChoice> choices) {
  return {FormControl::Select, id, "", std::move(choices)};
}
FormWidget box(const char* id, const char* label) { return {FormControl::Box, id, label, {}}; }

OverriddenSetting overrides(std::int32_t Settings::*integer) { return {integer, nullptr}; }
OverriddenSetting overrides(float Settings::*real) { return {nullptr, real}; }

// Numbers as the help has always printed them: the shortest of fixed and exponent notation,
// six significant digits.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void replaceAll(std::string& text, const char* token, const std::string& by) {
  const std::size_t length = std::strlen(token);
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + by.size()))
    text.replace(at, length, by);
}

}  // namespace

const char* const kWindowKeysHelp =
    "In a window of its own the run starts as the show does: camera 1, the\n"
    "autopilots off; Ctrl switches those of planes 1 to 10, C the camera, and\n"
    "the arrow keys fly plane 0.\n";

const std::vector<HostOption>& hostOptions() {
  static const std::vector<HostOption> options = {
      {HostWord::Root, "root", nullptr, SynopsisPlace::Own,
       {{"", "draw in $XSCREENSAVER_WINDOW, else in the desktop window"}}, {}, 0, command()},
      {HostWord::WindowId, "window-id", "ID", SynopsisPlace::Alternative,
       {{"ID", "draw in window ID (decimal or 0x hexadecimal)"}}, {}, 0, {}},
      {HostWord::Window, "window", nullptr, SynopsisPlace::Alternative,
       {{"", "draw in a window of its own"}}, {}, 0, {}},
      {HostWord::Saver, "saver", nullptr, SynopsisPlace::Alternative,
       {{"", "be the screensaver: cover every screen, above all windows, and\n"
             "end on a key, a click or the mouse moving (for idle daemons)"}},
       {}, 0, {}},
      {HostWord::Fps, "fps", "N|max|stored", SynopsisPlace::Own,
       {{"N", "frames per second, held from the first frame (default: {value})"},
        {"max", "as many frames as it can draw"},
        {"stored", "the stored settings' frame rate ({stored} unless changed with /c)"}},
       overrides(&Settings::dFps), kHostFps,
       select("fps", {{"fps15", "15 frames per second", "15"},
                      {"fps{value}", "{value} frames per second", nullptr},
                      {"fps60", "60 frames per second", "60"},
                      {"fpsMax", "As many frames per second as it can draw", "max"},
                      {"fpsStored", "Frame rate as set with {program} /c", "stored"}})},
      {HostWord::Gravity, "gravity", "X", SynopsisPlace::Own,
       {{"X", "gravity along z (default: the stored setting, {stored})"}},
       overrides(&Settings::sGravity), 0,
       select("gravity",
              {{"gravity30", "Gravity -30 (strong)", "-30"},
               {"gravity20", "Gravity -20", "-20"},
               {"gravity15", "Gravity -15", "-15"},
               {"gravityStored", "Gravity as set with {program} /c ({stored} at first)", nullptr},
               {"gravity5", "Gravity -5", "-5"},
               {"gravity2", "Gravity -2", "-2"},
               {"gravity1", "Gravity -1 (weak)", "-1"}})},
      {HostWord::BoxMass, "box-mass", "X", SynopsisPlace::Own,
       {{"X", "mass of each box (default: the stored setting, {stored})"}},
       overrides(&Settings::boxMass), 0,
       select("boxMass",
              {{"boxMass0.005", "Box mass 0.005 (light)", "0.005"},
               {"boxMass0.01", "Box mass 0.01", "0.01"},
               {"boxMassStored", "Box mass as set with {program} /c ({stored} at first)", nullptr},
               {"boxMass0.05", "Box mass 0.05", "0.05"},
               {"boxMass0.1", "Box mass 0.1", "0.1"},
               {"boxMass0.25", "Box mass 0.25", "0.25"},
               {"boxMass0.5", "Box mass 0.5", "0.5"},
               {"boxMass1", "Box mass 1 (heavy)", "1"}})},
      {HostWord::NoOverlay, "no-overlay", nullptr, SynopsisPlace::Own,
       {{"", "no text over the scene"}}, {}, 0, box("overlay", "Show the overlay text")},
      {HostWord::NoAutopilot, "no-autopilot", nullptr, SynopsisPlace::OwnOnHelpsSecondLine,
       {{"", "the planes stay parked (with --root, --window-id and --saver\n"
             "every plane flies by autopilot, as no key flies them there)"}},
       {}, 0, box("autopilot", "Planes fly by autopilot")},
      {HostWord::Camera, "camera", "1-5|cycle", SynopsisPlace::Own,
       {{"N", "show camera N: 1 behind plane 0, 2 beside it, 3 high\n"
              "above the city, 4 far behind and above, 5 low behind"},
        {"cycle", "each camera in turn, {value} seconds each (default: cycle)"}},
       {}, kCameraTourSeconds,
       select("camera", {{"cameraCycle", "Each camera in turn, {value} seconds each", nullptr},
                         {"camera1", "Camera 1: behind the lead plane", "1"},
                         {"camera2", "Camera 2: beside the lead plane", "2"},
                         {"camera3", "Camera 3: high above the city", "3"},
                         {"camera4", "Camera 4: far behind and above the lead plane", "4"},
                         {"camera5", "Camera 5: low behind the lead plane", "5"}})},
      {HostWord::Help, "help", nullptr, SynopsisPlace::Omitted, {}, {}, 0, {}},
  };
  return options;
}

const HostOption* hostOptionNamed(const char* argument) {
  if (!argument || argument[0] != '-') return nullptr;
  const char* name = argument + (argument[1] == '-' ? 2 : 1);
  for (const HostOption& option : hostOptions())
    if (std::strcmp(name, option.name) == 0) return &option;
  return nullptr;
}

std::string hostOptionText(const HostOption& option, const char* text, const char* programName) {
  std::string result = text;
  replaceAll(result, "{program}", programName ? programName : "");
  replaceAll(result, "{value}", number(option.number));
  const Settings defaults;
  if (option.overrides.integer)
    replaceAll(result, "{stored}", std::to_string(defaults.*option.overrides.integer));
  else if (option.overrides.real)
    replaceAll(result, "{stored}", number(static_cast<double>(defaults.*option.overrides.real)));
  return result;
}

std::string hostOptionWord(const HostOption& option, const char* value) {
  std::string word = std::string("--") + option.name;
  if (value && *value) word += std::string(" ") + value;
  return word;
}

std::string hostSynopsis(bool helpLayout) {
  std::string synopsis;
  for (const HostOption& option : hostOptions()) {
    const std::string word = hostOptionWord(option, option.value);
    switch (option.synopsis) {
      case SynopsisPlace::Omitted:
        break;
      case SynopsisPlace::Alternative:
        synopsis.insert(synopsis.size() - 1, " | " + word);  // inside the bracket before
        break;
      case SynopsisPlace::Own:
      case SynopsisPlace::OwnOnHelpsSecondLine:
        if (!synopsis.empty())
          synopsis += helpLayout && option.synopsis == SynopsisPlace::OwnOnHelpsSecondLine
                          ? "\n       "
                          : " ";
        synopsis += "[" + word + "]";
        break;
    }
  }
  return synopsis;
}
