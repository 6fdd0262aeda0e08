// The launch grammar: the host's switches, the preview's window handle, and what each mode does.
#include "shell/launch.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Only the second character counts: "xs" means Show whatever comes first, while "s" alone has no
// second character and falls back to Configure, as do the empty line and unknown letters such as
// "/a".
TEST(LaunchTest, ModeIsChosenByTheSecondCharacter) {
  const std::pair<const char*, SaverMode> cases[] = {
      {"/p 4660", SaverMode::Preview}, {"/P 4660", SaverMode::Preview}, {"-p", SaverMode::Preview},
      {"/s", SaverMode::Show},         {"-S", SaverMode::Show},         {"xs", SaverMode::Show},
      {"/c", SaverMode::Configure},    {"/c:4660", SaverMode::Configure}, {"x", SaverMode::Configure},
      {"", SaverMode::Configure},      {"s", SaverMode::Configure},     {"/a", SaverMode::Configure},
  };
  // Each line goes through both entry points, so parseLaunch can't come to disagree with
  // chooseMode.
  for (const auto& [line, mode] : cases) {
    EXPECT_EQ(chooseMode(line), mode) << '"' << line << '"';
    EXPECT_EQ(parseLaunch(line).mode, mode) << '"' << line << '"';
  }
  // A null line is treated like an empty one.
  EXPECT_EQ(parseLaunch(nullptr).mode, SaverMode::Configure);
}

// Digits are read up to the first other character, so "12abc" gives 12. 4294967295 still fits in
// 32 bits; one more gives 0 instead of wrapping round. "/p4660" has no blank, and in "/p:4660 x"
// the blank is followed by a letter, so both give 0.
TEST(LaunchTest, PreviewHandleIsTheNumberAfterTheFirstBlank) {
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

TEST(LaunchTest, EachModeSaysWhatItDoes) {
  struct Case {
    const char* line;
    const char* title;
    bool switchesDisplayMode, readsSettings, exitOnMouse, exitOnEscape;
  };
  // The flags stand in the order Case declares them. The preview keeps only the exit on Escape,
  // and Configure has none of the four.
  const Case cases[] = {
      {"/s", "Start", true, true, true, true},
      {"/p 4660", "Vantorel", false, false, false, true},
      {"/c", "", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Launch l = parseLaunch(c.line);
    EXPECT_STREQ(l.title, c.title);
    EXPECT_EQ(l.switchesDisplayMode, c.switchesDisplayMode);
    EXPECT_EQ(l.readsSettings, c.readsSettings);
    EXPECT_EQ(l.exitOnMouse, c.exitOnMouse);
    EXPECT_EQ(l.exitOnEscape, c.exitOnEscape);
  }
}

}  // namespace
