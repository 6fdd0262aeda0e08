// The command-line grammar of the screensaver host: a switch whose second character picks the
// mode, and for the preview the decimal handle of the host's window.
#include "shell/launch.h"

#include <cctype>
#include <cstdint>
#include <cstring>

Launch launch;

SaverMode chooseMode(const char* commandLine) {
  const char mode = commandLine && commandLine[0] ? commandLine[1] : '\0';
  if (mode == 'p' || mode == 'P') return SaverMode::Preview;
  if (mode == 's' || mode == 'S') return SaverMode::Show;
  return SaverMode::Configure;
}

platform::WindowHandle previewParent(const char* commandLine) {
  const char* blank = commandLine ? std::strchr(commandLine, ' ') : nullptr;
  if (!blank) return 0;
  const char* c = blank;
  while (std::isspace(static_cast<unsigned char>(*c))) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
    anyDigit = true;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0;  // window handles are 32-bit; checked before it can wrap
  }
  if (!anyDigit || negative) return 0;
  return static_cast<platform::WindowHandle>(value);
}

Launch parseLaunch(const char* commandLine) {
  if (!commandLine) commandLine = "";
  Launch result;
  result.mode = chooseMode(commandLine);
  switch (result.mode) {
    case SaverMode::Preview:
      result.hostWindow = previewParent(commandLine);
      result.title = "Vantorel";
      result.exitOnEscape = true;
      break;
    case SaverMode::Show:
      result.title = "Start";
      result.switchesDisplayMode = true;
      result.readsSettings = true;
      result.exitOnMouse = true;
      result.exitOnEscape = true;
      break;
    case SaverMode::Configure:
      break;
  }
  return result;
}
