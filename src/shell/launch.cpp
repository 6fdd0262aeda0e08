// The command-line grammars of the two kinds of screensaver host: a switch whose second
// character picks the mode (with the preview's decimal window handle), and the X11 host's
// words (--root and $XSCREENSAVER_WINDOW, --window-id, --window, the settings form's options).
#include "shell/launch.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "shell/host_options.h"

// Turns the program's arguments into one Launch value that the rest of the program runs by.
// parseArguments picks the grammar: host words go to parseHostArguments, and anything else is
// joined into one line for parseLaunch, which takes the mode from chooseMode and the window from
// previewParent or dialogOwner. The parsers return a new Launch and leave the global one alone. A
// refused host argument comes back as mode Usage with the offending text, which formatUsage
// prints. programName and badArgument are kept as pointers into the caller's strings, so argv and
// the host variable must outlive the result.
Launch launch;

// The first character isn't looked at, so "/s" and "-s" both mean Show. Null, empty or
// one-character text and any other letter end as Configure.
SaverMode chooseMode(const char* commandLine) {
  const char mode = commandLine && commandLine[0] ? commandLine[1] : '\0';
  if (mode == 'p' || mode == 'P') return SaverMode::Preview;
  if (mode == 's' || mode == 'S') return SaverMode::Show;
  return SaverMode::Configure;
}

namespace {

// A window handle written in decimal from c on (an optional sign, digits up to the first
// non-digit); 0 for no digits, a negative value or one beyond 32 bits.
platform::WindowHandle decimalHandle(const char* c) {
  bool negative = false;
  // The sign is stepped over and remembered, so "-12" is still scanned to its end and then refused
  // below.
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
    anyDigit = true;
    // value is at most 0xFFFFFFFF before this step, so ten times it plus a digit fits in 64 bits.
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0;  // window handles are 32-bit; checked before it can wrap
  }
  if (!anyDigit || negative) return 0;
  return static_cast<platform::WindowHandle>(value);
}

}  // namespace

// "/p 1234" has its first blank at index 2 and gives 1234. Without a blank, as in "/p" or
// "/p:1234", the result is 0.
platform::WindowHandle previewParent(const char* commandLine) {
  const char* blank = commandLine ? std::strchr(commandLine, ' ') : nullptr;
  if (!blank) return 0;
  const char* c = blank;
  while (std::isspace(static_cast<unsigned char>(*c))) ++c;
  return decimalHandle(c);
}

// Reads the form "/c:1234". The characters are tested from left to right, so a shorter line stops
// at its terminator before anything past it is read.
platform::WindowHandle dialogOwner(const char* commandLine) {
  if (!commandLine || !commandLine[0] || !commandLine[1] || commandLine[2] != ':') return 0;
  return decimalHandle(commandLine + 3);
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
      result.drawsInRealPixels = true;
      break;
    case SaverMode::Configure:
      result.dialogOwner = dialogOwner(commandLine);
      result.drawsInRealPixels = true;
      break;
    case SaverMode::Host:  // the switches never name these
    case SaverMode::Usage:
    case SaverMode::Help:
      break;
  }
  return result;
}

namespace {

// A finite real written in full (no trailing characters), as the settings form writes it.
bool parseWholeFiniteReal(const char* text, float& value) {
  // strtod would skip leading blanks by itself, so they are refused here. On every failure value
  // stays as it was.
  if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but doesn't clear it on success, so an older ERANGE would
  // refuse a good number.
  errno = 0;
  const double parsed = std::strtod(text, &end);
  // "60fps" stops at the f and is refused; "nan" and "inf" are read by strtod and fail the finite
  // test. The 1e30 bound keeps the narrowing to float within its range.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(parsed) || std::fabs(parsed) > 1e30)
    return false;
  value = static_cast<float>(parsed);
  return true;
}

// Returns a pointer into path, not a copy. Both separators count, and a path that ends in one
// gives an empty name.
const char* baseName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

// The host grammar proper: every argument must be one of its words with its value.
Launch parseHostArguments(int argc, const char* const* argv, const char* hostWindowVariable,
                          const char* programName) {
  Launch result;
  result.mode = SaverMode::Host;
  result.title = "Vantorel";
  result.asksPerson = false;
  result.readsSettings = true;
  result.pacingRule = PacingRule::FrameDeadline;
  result.overridesFps = true;
  result.fps = kHostFps;
  result.programName = programName;
  enum class Target { Unnamed, Root, Id, Own, Saver } target = Target::Unnamed;
  platform::WindowHandle named = 0;
  auto fail = [&](const char* argument) {
    Launch bad;
    bad.mode = SaverMode::Usage;
    bad.asksPerson = false;
    bad.badArgument = argument;
    bad.programName = programName;
    return bad;
  };
  bool help = false;
  bool autopilots = true;
  int camera = -1;  // not named
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const HostOption* option = hostOptionNamed(argument);
    const HostWord word = option ? option->word : HostWord::None;
    const bool takesValue = option && option->value;
    const char* value = takesValue && i + 1 < argc ? argv[i + 1] : nullptr;
    if (takesValue && !value) return fail(argument);
    float real = 0.0f;
    switch (word) {
      case HostWord::None:
        return fail(argument);
      case HostWord::Root:
        target = Target::Root;
        break;
      case HostWord::Window:
        target = Target::Own;
        break;
      case HostWord::Saver:
        target = Target::Saver;
        break;
      case HostWord::WindowId:
        named = parseWindowId(value);
        if (!named) return fail(value);
        target = Target::Id;
        break;
      case HostWord::Fps:
        if (std::strcmp(value, "stored") == 0) {
          result.overridesFps = false;  // the stored setting's rate, as the show reads it
        } else if (std::strcmp(value, "max") == 0) {
          result.overridesFps = true;  // as fast as it draws: no frame ever waits
          result.fps = std::numeric_limits<float>::infinity();
        } else {
          // A rate the pacing can aim at: at least one frame a second.
          if (!parseWholeFiniteReal(value, real) || real < 1.0f || real > 1000000.0f)
            return fail(value);
          result.overridesFps = true;
          result.fps = real;
        }
        break;
      case HostWord::Gravity:
        if (!parseWholeFiniteReal(value, real) || std::fabs(real) > 1000.0f) return fail(value);
        result.overridesGravity = true;
        result.gravity = real;
        break;
      case HostWord::BoxMass:
        // The physics engine refuses a mass that is not positive.
        if (!parseWholeFiniteReal(value, real) || real <= 0.0f || real > 1000.0f)
          return fail(value);
        result.overridesBoxMass = true;
        result.boxMass = real;
        break;
      case HostWord::NoOverlay:
        result.showsOverlay = false;
        break;
      case HostWord::NoAutopilot:
        autopilots = false;
        break;
      case HostWord::Camera:
        if (std::strcmp(value, "cycle") == 0) camera = kCameraTour;
        else if (value[0] >= '1' && value[0] <= '5' && value[1] == '\0') camera = value[0] - '0';
        else return fail(value);
        break;
      case HostWord::Help:
        help = true;
        break;
    }
    if (takesValue) ++i;
  }
  if (help) {
    result.mode = SaverMode::Help;
    return result;
  }

  const bool hostSaysWindow = hostWindowVariable && *hostWindowVariable;
  if (target == Target::Unnamed) target = hostSaysWindow ? Target::Root : Target::Own;
  // A window of its own has the keyboard: Ctrl switches the autopilots and C the camera, from
  // where they start in the show. Elsewhere nobody can press a key: the city flies by itself.
  const bool keyboardReaches = target == Target::Own || target == Target::Unnamed;
  result.autopilotsFromStart = !keyboardReaches && autopilots;
  result.camera = camera >= 0 ? camera : keyboardReaches ? 1 : kCameraTour;
  switch (target) {
    case Target::Root:
      if (hostSaysWindow) {
        result.hostWindow = parseWindowId(hostWindowVariable);
        if (!result.hostWindow) return fail(hostWindowVariable);
      } else {
        result.drawsOnDesktop = true;
      }
      break;
    case Target::Id:
      result.hostWindow = named;
      break;
    case Target::Saver:
      // Started by an idle daemon while nobody is at the keyboard; whoever comes back ends it
      // with a key, a click or the mouse.
      result.coversEveryOutput = true;
      result.drawsInRealPixels = true;
      result.exitOnAnyKey = true;
      result.exitOnMouse = true;
      break;
    case Target::Own:
    case Target::Unnamed:
      // A window of its own to try the saver out in: it closes like any window, or on Escape.
      result.exitOnEscape = true;
      result.drawsInRealPixels = true;
      break;
  }
  return result;
}

}  // namespace

// Unlike decimalHandle it takes no sign and no trailing text. "0x1a" goes 1, then 1 * 16 + 10 =
// 26; the same digits without the prefix are refused at the a.
platform::WindowHandle parseWindowId(const char* text) {
  if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return 0;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return 0;
  }
  std::uint64_t value = 0;
  for (; *text; ++text) {
    const unsigned char c = static_cast<unsigned char>(*text);
    int digit = 0;
    if (std::isdigit(c)) digit = c - '0';
    else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
    else return 0;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) return 0;  // X window ids fit 32 bits; checked before it can wrap
  }
  return static_cast<platform::WindowHandle>(value);
}

Launch parseArguments(int argc, const char* const* argv, const char* hostWindowVariable) {
  const char* programName = argc > 0 && argv[0] ? baseName(argv[0]) : "vantorel";
  const bool hostVariableSet = hostWindowVariable && *hostWindowVariable;
  if ((argc > 1 && hostOptionNamed(argv[1])) ||
      (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) || (argc <= 1 && hostVariableSet))
    return parseHostArguments(argc, argv, hostWindowVariable, programName);
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  Launch result = parseLaunch(commandLine.c_str());
  result.programName = programName;
  return result;
}

namespace {

// Where the help's texts start, after the words they explain.
constexpr int kHelpTextColumn = 18;

// The text into the caller's buffer as snprintf would leave it: cut to fit, always ended.
void copyText(const std::string& from, char* text, int capacity) {
  std::snprintf(text, static_cast<std::size_t>(capacity), "%s", from.c_str());
}

}  // namespace

void formatUsage(const Launch& l, char* text, int capacity) {
  const std::string name = l.programName;
  copyText(name + ": not understood: '" + l.badArgument + "'; usage: " + name + " " +
               hostSynopsis(false) + ", or /s, /p ID, /c\n",
           text, capacity);
}

void formatHelp(const Launch& l, char* text, int capacity) {
  const std::string name = l.programName;
  std::string help = "usage: " + name + " " + hostSynopsis(true) + "\n" +
                     "       " + name + " /s | /p ID | /c\n";
  for (const HostOption& option : hostOptions()) {
    for (const HelpLine& line : option.help) {
      char head[64];
      std::snprintf(head, sizeof head, "  %-*s", kHelpTextColumn - 2,
                    hostOptionWord(option, line.value).c_str());
      std::string body = hostOptionText(option, line.text, l.programName);
      // A text that goes on over more lines stays in its column.
      for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1))
        body.insert(at + 1, kHelpTextColumn, ' ');
      help += head + body + "\n";
    }
  }
  for (const char* line = kWindowKeysHelp; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    help += "  " + std::string(line, end) + "\n";
    line = *end ? end + 1 : end;
  }
  copyText(help, text, capacity);
}
