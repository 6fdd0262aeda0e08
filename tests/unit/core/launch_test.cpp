// The launch grammar: the host's switches, the preview's window handle, and what each mode does.
#include "shell/launch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "shell/host_options.h"

namespace {

// The character at index 1 picks the mode and the one before it is not checked: "xs" is a show,
// while "s" has nothing at index 1 and falls through to the dialog. P and S count in either case.
// A line that is empty, too short or has another letter there ends in Configure.
TEST(LaunchTest, ModeIsChosenByTheSecondCharacter) {
  const std::pair<const char*, SaverMode> cases[] = {
      {"/p 4660", SaverMode::Preview}, {"/P 4660", SaverMode::Preview}, {"-p", SaverMode::Preview},
      {"/s", SaverMode::Show},         {"-S", SaverMode::Show},         {"xs", SaverMode::Show},
      {"/c", SaverMode::Configure},    {"/c:4660", SaverMode::Configure}, {"x", SaverMode::Configure},
      {"", SaverMode::Configure},      {"s", SaverMode::Configure},     {"/a", SaverMode::Configure},
  };
  // Both entry points see the same line, so chooseMode and the full parse cannot drift apart. The
  // quotes in the message keep an empty line visible.
  for (const auto& [line, mode] : cases) {
    EXPECT_EQ(chooseMode(line), mode) << '"' << line << '"';
    EXPECT_EQ(parseLaunch(line).mode, mode) << '"' << line << '"';
  }
  // A null line is accepted like an empty one, so the pointer has to be tested before its second
  // character is read.
  EXPECT_EQ(parseLaunch(nullptr).mode, SaverMode::Configure);
}

// The number is looked for after the first blank: "/p4660" has no blank, and in "/p:4660 x" the
// text after it is "x", so both give 0. Further blanks and one plus sign are skipped, then digits
// are read up to the first other character, as "12abc" gives 12. Leading zeros do not mean octal:
// "0004660" is 4660, not 2480. Zero stands for no handle.
TEST(LaunchTest, PreviewHandleIsTheNumberAfterTheFirstBlank) {
  // Numbers above 0xFFFFFFFF must give 0 instead of wrapping. 4294967296 would wrap to 0 anyway,
  // so the long row of nines is the one that tells the difference: kept modulo 2^32 it would come
  // out as 0xFFFFFFFF.
  const std::pair<const char*, platform::WindowHandle> cases[] = {
      {"/p 4660", 4660},
      {"/p    +4660", 4660},
      {"/p 4660 77", 4660},
      {"/p 12abc", 12},
      {"/p 4294967295", 0xFFFFFFFFu},
      {"/p 0004660", 4660},
      {"/p", 0},
      {"/p4660", 0},
      {"/p ", 0},
      {"/p abc", 0},
      {"/p -4660", 0},
      {"/p +", 0},
      {"/p 4294967296", 0},
      {"/p 99999999999999999999999999999999999999", 0},
      {"/p:4660 x", 0},
  };
  for (const auto& [line, handle] : cases) {
    EXPECT_EQ(previewParent(line), handle) << '"' << line << '"';
    EXPECT_EQ(parseLaunch(line).hostWindow, handle) << '"' << line << '"';
  }
  // Only the preview draws in another program's window.
  EXPECT_EQ(parseLaunch("/s 4660").hostWindow, 0u);
  EXPECT_EQ(parseLaunch("/c 4660").hostWindow, 0u);
}

// The colon belongs to the dialog's owner as the blank belongs to the preview's window, so "/c
// 4660" names no owner. The range rule is the same as for the preview: a minus sign or a value
// past 32 bits gives 0.
TEST(LaunchTest, DialogOwnerIsTheNumberAfterTheColon) {
  const std::pair<const char*, platform::WindowHandle> cases[] = {
      {"/c:4660", 4660}, {"/C:4660", 4660},     {"/c:4294967295", 0xFFFFFFFFu},
      {"/c", 0},         {"/c:", 0},            {"/c 4660", 0},
      {"/c:-4660", 0},   {"/c:4294967296", 0},  {"/c:abc", 0},
  };
  for (const auto& [line, owner] : cases) {
    EXPECT_EQ(dialogOwner(line), owner) << '"' << line << '"';
    EXPECT_EQ(parseLaunch(line).dialogOwner, owner) << '"' << line << '"';
    // The owner must not leak into hostWindow, which is the window to draw in.
    EXPECT_EQ(parseLaunch(line).hostWindow, 0u) << '"' << line << '"';
  }
  // Only the configuration dialog has an owner.
  EXPECT_EQ(parseLaunch("/s:4660").dialogOwner, 0u);
  EXPECT_EQ(parseLaunch("/p:4660").dialogOwner, 0u);
  EXPECT_EQ(dialogOwner(nullptr), 0u);
}

TEST(LaunchTest, EachModeSaysWhatItDoes) {
  struct Case {
    const char* line;
    const char* title;
    bool switchesDisplayMode, readsSettings, exitOnMouse, exitOnEscape;
    bool drawsInRealPixels;  // its windows are top-level ones of its own
  };
  const Case cases[] = {
      {"/s", "Start", true, true, true, true, true},
      {"/p 4660", "Vantorel", false, false, false, true, false},
      {"/p", "Vantorel", false, false, false, true, false},
      {"/c", "", false, false, false, false, true},
      {"/c:4660", "", false, false, false, false, true},
      {"", "", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Launch l = parseLaunch(c.line);
    EXPECT_STREQ(l.title, c.title);
    EXPECT_EQ(l.switchesDisplayMode, c.switchesDisplayMode);
    EXPECT_EQ(l.readsSettings, c.readsSettings);
    EXPECT_EQ(l.exitOnMouse, c.exitOnMouse);
    EXPECT_EQ(l.exitOnEscape, c.exitOnEscape);
    EXPECT_EQ(l.drawsInRealPixels, c.drawsInRealPixels);
  }
}

// Builds the command line that parseLaunch would get for the same words; it also labels the cases.
// The blank goes in front of a word once the line has text, so no words give an empty line. The
// std::string around the literal is needed because two character pointers cannot be added.
std::string joined(const std::vector<const char*>& words) {
  std::string line;
  for (const char* w : words) line += std::string(line.empty() ? "" : " ") + w;
  return line;
}

// The arguments as main receives them: the program's name first, then the words of the line.
Launch parseWords(std::vector<const char*> words, const char* hostWindowVariable = nullptr) {
  // The vector is a copy, so inserting the name leaves the caller's table as it was. The name
  // carries a full path so that the tests can see programName cut down to its last part.
  words.insert(words.begin(), "/usr/libexec/xscreensaver/vantorel-plain");
  // This array has no null pointer after the last word, unlike main's, so the parser must stop at
  // the count. The array is gone once this returns while the literals live on: a Launch may point
  // into a word's text but not into the array.
  return parseArguments(static_cast<int>(words.size()), words.data(), hostWindowVariable);
}

TEST(LaunchTest, SwitchesReadFromArgumentsAsFromTheJoinedLine) {
  struct Case {
    std::vector<const char*> words;
    SaverMode mode;
    platform::WindowHandle hostWindow;
  };
  const Case cases[] = {
      {{"/s"}, SaverMode::Show, 0},           {{"-S"}, SaverMode::Show, 0},
      {{"/p", "4660"}, SaverMode::Preview, 4660}, {{"/p4660"}, SaverMode::Preview, 0},
      {{"/c"}, SaverMode::Configure, 0},      {{"/c:4660"}, SaverMode::Configure, 0},
      {{}, SaverMode::Configure, 0},          {{"x"}, SaverMode::Configure, 0},
      {{"-x"}, SaverMode::Configure, 0},
  };
  for (const Case& c : cases) {
    const std::string line = joined(c.words);
    SCOPED_TRACE(line);
    const Launch l = parseWords(c.words);
    EXPECT_EQ(l.mode, c.mode);
    EXPECT_EQ(l.hostWindow, c.hostWindow);
    // The title is compared with what the joined line gives, not with a literal, which ties the
    // two parsers together for each row.
    EXPECT_STREQ(l.title, parseLaunch(line.c_str()).title);
    EXPECT_STREQ(l.programName, "vantorel-plain");
    EXPECT_TRUE(l.asksPerson);  // the preview's, the show's and the dialog's person is there
    // A switch is obeyed even inside a host's session; no switch at all there is the host's.
    EXPECT_EQ(parseWords(c.words, "0x40000C").mode, c.words.empty() ? SaverMode::Host : c.mode);
  }
}

TEST(LaunchTest, HostWordsPickTheWindowToDrawIn) {
  struct Case {
    std::vector<const char*> words;
    const char* variable;
    platform::WindowHandle hostWindow;
    bool drawsOnDesktop;
    bool exitOnEscape;  // only a window of its own ends on Escape
  };
  const Case cases[] = {
      {{"--root"}, "0x40000C", 0x40000C, false, false},
      {{"-root"}, "0x40000c", 0x40000C, false, false},
      {{"--root"}, "4194316", 4194316, false, false},
      {{"--root"}, nullptr, 0, true, false},
      {{"--root"}, "", 0, true, false},
      {{}, "0x40000C", 0x40000C, false, false},
      {{"--fps", "30"}, "0x40000C", 0x40000C, false, false},
      {{"--window-id", "4660"}, nullptr, 4660, false, false},
      {{"-window-id", "0x1234"}, "0x40000C", 0x1234, false, false},
      {{"--window-id", "0XFFFFFFFF"}, nullptr, 0xFFFFFFFFu, false, false},
      {{"--window"}, "0x40000C", 0, false, true},
      {{"-window"}, nullptr, 0, false, true},
      {{"--fps", "30"}, nullptr, 0, false, true},
      {{"--window", "--root"}, "0x40000C", 0x40000C, false, false},  // the last one named wins
      {{"--root", "--window-id", "77"}, "0x40000C", 77, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words) + " XSCREENSAVER_WINDOW=" +
                 (c.variable ? c.variable : "(unset)"));
    const Launch l = parseWords(c.words, c.variable);
    ASSERT_EQ(l.mode, SaverMode::Host);
    EXPECT_EQ(l.hostWindow, c.hostWindow);
    EXPECT_EQ(l.drawsOnDesktop, c.drawsOnDesktop);
    EXPECT_EQ(l.exitOnEscape, c.exitOnEscape);
    // Only a window of its own is ours to size in real pixels; a host's scales as the host does.
    EXPECT_EQ(l.drawsInRealPixels, c.exitOnEscape);
    // The host owns the session: its display mode, its cursor, its mouse.
    EXPECT_FALSE(l.switchesDisplayMode);
    EXPECT_FALSE(l.exitOnMouse);
    EXPECT_TRUE(l.readsSettings);
    EXPECT_TRUE(l.showsOverlay);
    EXPECT_FALSE(l.asksPerson) << "a host's screen may be locked: nobody can answer a box";
    // Without --fps it is a host's run all the same: 30 frames a second, not the stored rate,
    // each frame waiting for its due time.
    EXPECT_TRUE(l.overridesFps);
    EXPECT_FLOAT_EQ(l.fps, 30.0f);
    EXPECT_EQ(l.pacingRule, PacingRule::FrameDeadline);
    EXPECT_FALSE(l.overridesGravity || l.overridesBoxMass);
  }
}

// A screensaver of its own (--saver, started by an idle daemon) covers every output in no
// other program's window, and whoever comes back ends it with a key, a click or the mouse,
// exit code 0; the host's pacing holds. The last target word named wins, as for the others.
TEST(LaunchTest, TheSaverOfItsOwnCoversEveryOutputAndEndsOnAnyInput) {
  struct Case {
    std::vector<const char*> words;
    const char* variable;
    bool saver;
  };
  const Case cases[] = {
      {{"--saver"}, nullptr, true},
      {{"-saver", "--fps", "15"}, nullptr, true},
      {{"--saver"}, "0x40000C", true},  // a host's window the run was not told to use
      {{"--saver", "--root"}, "0x40000C", false},
      {{"--window", "--saver"}, nullptr, true},
      {{"--window"}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const Launch l = parseWords(c.words, c.variable);
    ASSERT_EQ(l.mode, SaverMode::Host);
    EXPECT_EQ(l.coversEveryOutput, c.saver);
    EXPECT_EQ(l.exitOnAnyKey, c.saver);
    EXPECT_EQ(l.exitOnMouse, c.saver);
    if (!c.saver) continue;
    EXPECT_EQ(l.hostWindow, 0u);
    EXPECT_FALSE(l.drawsOnDesktop);
    EXPECT_FALSE(l.exitOnEscape) << "Escape ends it with 0 like any other key";
    EXPECT_FALSE(l.switchesDisplayMode);
    EXPECT_EQ(l.pacingRule, PacingRule::FrameDeadline);
  }
}

// Where nobody can press a key (a host's window, the desktop) every plane flies from the first
// frame and the cameras take turns; a window of its own keeps the keyboard's way, and so do
// the switches.
TEST(LaunchTest, TheCityFliesByItselfWhereNoKeyboardReaches) {
  struct Case {
    std::vector<const char*> words;
    const char* variable;
    bool autopilots;
    int camera;
  };
  const Case cases[] = {
      {{"--root"}, "0x40000C", true, kCameraTour},
      {{}, "0x40000C", true, kCameraTour},
      {{"--root"}, nullptr, true, kCameraTour},
      {{"--window-id", "4660"}, nullptr, true, kCameraTour},
      {{"--root", "--no-autopilot"}, "0x40000C", false, kCameraTour},
      {{"--root", "--camera", "3"}, "0x40000C", true, 3},
      {{"-camera", "cycle", "--window-id", "77"}, nullptr, true, kCameraTour},
      {{"--window"}, nullptr, false, 1},
      {{"--window", "--camera", "cycle"}, nullptr, false, kCameraTour},
      {{"--fps", "30", "--camera", "5"}, nullptr, false, 5},
      {{"--saver"}, nullptr, true, kCameraTour},
      {{"--saver", "--no-autopilot", "--camera", "2"}, nullptr, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const Launch l = parseWords(c.words, c.variable);
    ASSERT_EQ(l.mode, SaverMode::Host);
    EXPECT_EQ(l.autopilotsFromStart, c.autopilots);
    EXPECT_EQ(l.camera, c.camera);
  }
  for (const char* line : {"/s", "/p 4660"}) {
    EXPECT_FALSE(parseLaunch(line).autopilotsFromStart) << line;
    EXPECT_EQ(parseLaunch(line).camera, 1) << line;
  }
}

TEST(LaunchTest, HostFrameRateIsANumberMaxOrStored) {
  struct Case {
    std::vector<const char*> words;
    bool overridesFps;  // false: the stored setting's rate
    float fps;
  };
  // "max" is held as an infinite rate, for which the deadline pacer's interval is 0, so it needs
  // no flag of its own.
  const float infinite = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{"--root"}, true, 30},
      {{"--root", "--fps", "15"}, true, 15},
      {{"--root", "--fps", "60"}, true, 60},
      {{"--root", "--fps", "29.97"}, true, 29.97f},
      {{"--root", "--fps", "1"}, true, 1},
      {{"--root", "--fps", "1000000"}, true, 1000000},
      {{"--root", "--fps", "max"}, true, infinite},
      {{"--root", "-fps", "stored"}, false, 0},
      {{"--root", "--fps", "stored", "--fps", "60"}, true, 60},  // the last one given wins
      {{"--root", "--fps", "max", "--fps", "stored"}, false, infinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const Launch l = parseWords(c.words, "0x40000C");
    ASSERT_EQ(l.mode, SaverMode::Host);
    EXPECT_EQ(l.overridesFps, c.overridesFps);
    // With "stored" the rate comes from the settings, so fps has no meaning then and the value in
    // those rows is not compared.
    if (c.overridesFps) {
      // The comparison is exact: "29.97" has to be read to the same float as the literal 29.97f.
      EXPECT_EQ(l.fps, c.fps);
    }
    EXPECT_EQ(l.pacingRule, PacingRule::FrameDeadline);
  }
  // The switches keep the show's and the preview's own pacing.
  for (const char* line : {"/s", "/p 4660", "/c"})
    EXPECT_EQ(parseLaunch(line).pacingRule, PacingRule::SteerEveryTenSeconds) << line;
}

// Looks for key phrases, not the whole text, so the help can be reworded around them. The blank
// after "max" and "stored" asks for a place where each word is given on its own, apart from the
// "N|max|stored" summary.
TEST(LaunchTest, HelpNamesTheHostsDefaultRateAndTheWordsForTheOthers) {
  const Launch l = parseWords({"--help"});
  char text[2048];
  formatHelp(l, text, sizeof text);
  const std::string help = text;
  EXPECT_NE(help.find("--fps N|max|stored"), std::string::npos) << help;
  EXPECT_NE(help.find("(default: 30)"), std::string::npos) << help;
  EXPECT_NE(help.find("--fps max "), std::string::npos) << help;
  EXPECT_NE(help.find("--fps stored "), std::string::npos) << help;
}

// The options' table as the parser and the help meet it: each word explained in the help, every
// name in the texts written out, each word taking a value exactly when the table gives it one,
// and each value its form offers accepted.
TEST(LaunchTest, EveryWordOfTheOptionsTableIsReadAndExplained) {
  char text[2048];  // as the program prints it
  formatHelp(parseWords({"--help"}), text, sizeof text);
  const std::string help = text;
  EXPECT_LT(help.size() + 1, sizeof text) << "the help was cut short";
  EXPECT_EQ(help.find('{'), std::string::npos) << help;
  for (const HostOption& option : hostOptions()) {
    const std::string word = std::string("--") + option.name;
    SCOPED_TRACE(word);
    if (option.word != HostWord::Help) {
      EXPECT_NE(help.find("\n  " + word + " "), std::string::npos) << help;
    }
    EXPECT_EQ(parseWords({word.c_str()}).mode == SaverMode::Usage, option.value != nullptr);
    for (const FormChoice& choice : option.form.choices) {
      if (choice.value) {
        EXPECT_NE(parseWords({word.c_str(), choice.value}).mode, SaverMode::Usage) << choice.value;
      }
    }
  }
}

TEST(LaunchTest, HostValuesOverrideTheStoredSettings) {
  // "-4.5" starts with a dash like an option, yet after --gravity it must be taken as the value.
  // One dash or two makes no difference, as -box-mass shows.
  const Launch l = parseWords({"--root", "--fps", "30", "--gravity", "-4.5", "-box-mass", "0.25",
                               "--no-overlay"},
                              "0x40000C");
  ASSERT_EQ(l.mode, SaverMode::Host);
  EXPECT_TRUE(l.overridesFps);
  EXPECT_FLOAT_EQ(l.fps, 30.0f);
  EXPECT_TRUE(l.overridesGravity);
  EXPECT_FLOAT_EQ(l.gravity, -4.5f);
  EXPECT_TRUE(l.overridesBoxMass);
  EXPECT_FLOAT_EQ(l.boxMass, 0.25f);
  EXPECT_FALSE(l.showsOverlay);
  EXPECT_EQ(parseWords({"--help"}).mode, SaverMode::Help);
  // Help wins even after a valid --root and with a host's window set.
  EXPECT_EQ(parseWords({"--root", "-help"}, "0x40000C").mode, SaverMode::Help);
}

// The argument named is the value when the value is bad ("--fps abc" names "abc") and the option
// when its value is absent. A bad variable is reported by its text. Numbers must fill the whole
// word; rates and box masses must be above zero, while gravity may be negative but must be finite.
// Words are case-sensitive, and a switch such as "/s" is refused after a host word.
TEST(LaunchTest, ArgumentsTheHostGrammarDoesNotKnowAreAUsageError) {
  struct Case {
    std::vector<const char*> words;
    const char* variable;
    const char* bad;  // the argument the message names
  };
  const Case cases[] = {
      {{"--bogus"}, nullptr, "--bogus"},
      {{"--root", "--bogus"}, "0x40000C", "--bogus"},
      {{"--root", "/s"}, "0x40000C", "/s"},
      {{"--root", "extra"}, nullptr, "extra"},
      {{"--fps"}, nullptr, "--fps"},
      {{"--fps", "abc"}, nullptr, "abc"},
      {{"--fps", "30x"}, nullptr, "30x"},
      {{"--fps", "0"}, nullptr, "0"},
      {{"--fps", "nan"}, nullptr, "nan"},
      {{"--fps", "MAX"}, nullptr, "MAX"},
      {{"--fps", "Stored"}, nullptr, "Stored"},
      {{"--fps", "-1"}, nullptr, "-1"},
      {{"--gravity", "inf"}, nullptr, "inf"},
      {{"--gravity", ""}, nullptr, ""},
      {{"--gravity", " 3"}, nullptr, " 3"},
      {{"--box-mass", "0"}, nullptr, "0"},
      {{"--box-mass", "-1"}, nullptr, "-1"},
      {{"--window-id"}, nullptr, "--window-id"},
      {{"--window-id", "0"}, nullptr, "0"},
      {{"--window-id", "-5"}, nullptr, "-5"},
      {{"--window-id", "0x"}, nullptr, "0x"},
      {{"--window-id", "12ab"}, nullptr, "12ab"},
      {{"--window-id", "4294967296"}, nullptr, "4294967296"},
      {{"--window-id", "0x100000000"}, nullptr, "0x100000000"},
      {{"--root"}, "window", "window"},
      {{}, "0x", "0x"},
      {{"---root"}, nullptr, "---root"},
      {{"--ROOT"}, nullptr, "--ROOT"},
      {{"--camera"}, nullptr, "--camera"},
      {{"--camera", "0"}, nullptr, "0"},
      {{"--camera", "6"}, nullptr, "6"},
      {{"--camera", "12"}, nullptr, "12"},
      {{"--camera", "Cycle"}, nullptr, "Cycle"},
      {{"--camera", ""}, nullptr, ""},
      {{"--no-autopilot", "on"}, nullptr, "on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const Launch l = parseWords(c.words, c.variable);
    ASSERT_EQ(l.mode, SaverMode::Usage);
    EXPECT_STREQ(l.badArgument, c.bad);
    char text[512];
    formatUsage(l, text, sizeof text);
    const std::string message = text;
    // The quotes are part of the search, so the rows with an empty argument still demand a visible
    // '' in the message.
    EXPECT_NE(message.find(std::string("'") + c.bad + "'"), std::string::npos) << message;
    // The first line break must be the last character, which also proves that there is one.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  }
}

// Stricter than the preview's handle: the whole text must be digits, so "+5" and "5 " are refused
// where "/p +4660" is read. Refusal and a plain "0" both return 0, which is why --window-id 0 ends
// as a usage error.
TEST(LaunchTest, WindowIdsAreDecimalOrHexadecimal) {
  const std::pair<const char*, platform::WindowHandle> cases[] = {
      {"4660", 4660},   {"0x1234", 0x1234}, {"0X1234", 0x1234}, {"0x40000c", 0x40000C},
      {"007", 7},       {"0", 0},           {"", 0},            {nullptr, 0},
      {"+5", 0},        {"5 ", 0},          {"0x", 0},          {"0xg", 0},
      {"4294967295", 0xFFFFFFFFu}, {"99999999999999999999999", 0},
  };
  // A null text is printed as a word, since it cannot be streamed as a string.
  for (const auto& [text, id] : cases) EXPECT_EQ(parseWindowId(text), id) << (text ? text : "null");
}

}  // namespace
