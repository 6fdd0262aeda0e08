// The settings: loading from the store, the configuration dialog's procedure run in the real
// GTK dialog on a private X server, and what OK and Cancel leave in the store.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "resources/config_dialog.h"
#include "settings/settings.h"
#include "test_display.h"

namespace {

constexpr int kFieldIds[] = {kIdBitsPP,    kIdScreenWidth, kIdScreenHeight,
                             kIdDesiredFps, kIdGravity,     kIdBoxMass};

// What the scripted dialog does: the texts it types over the loaded fields, then the command
// it sends (and Cancel after it, for a dialog that OK leaves open); what it saw in the fields
// when it opened, and after the command.
struct DialogScript {
  std::map<int, std::string> typed;
  int command = platform::kIdOk;
  bool cancelAfter = false;
  std::map<int, std::string> shown, after;
};

std::map<int, std::string> fieldTexts(platform::DialogHandle dialog) {
  std::map<int, std::string> texts;
  char text[256];
  for (int id : kFieldIds) {
    platform::getDialogItemText(dialog, id, text, sizeof text);
    texts[id] = text;
  }
  return texts;
}
DialogScript* script = nullptr;

std::intptr_t scriptedProcedure(platform::DialogHandle dialog, unsigned message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
  const std::intptr_t result = configDialogProcedure(dialog, message, wParam, lParam);
  if (message == platform::kDlgInit) {
    script->shown = fieldTexts(dialog);
    for (const auto& [id, value] : script->typed)
      platform::setDialogItemText(dialog, id, value.c_str());
    configDialogProcedure(dialog, platform::kDlgCommand,
                          static_cast<std::uintptr_t>(script->command), 0);
    script->after = fieldTexts(dialog);
    if (script->cancelAfter)
      configDialogProcedure(dialog, platform::kDlgCommand, platform::kIdCancel, 0);
  }
  return result;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ensureTestDisplay());
    char pattern[] = "/tmp/vantorel-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/vantorel";
    file_ = folder_ + "/settings.ini";
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old, hadSaved_ = true;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    settings = {};
    drainMessages();
  }
  void TearDown() override {
    if (hadSaved_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + root_ + "'").c_str());
    settings = {};
    drainMessages();
  }

  static void drainMessages() {
    platform::Message message;
    while (platform::peekMessage(message)) {
    }
  }

  // Runs the dialog with the script; returns the dialog's result.
  std::intptr_t runDialog(DialogScript& s) {
    script = &s;
    const std::intptr_t result = platform::runModalDialog(configDialogTemplate, scriptedProcedure);
    script = nullptr;
    return result;
  }

  void plantStore(const std::string& values) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
    std::ofstream(file_) << "[Software\\ScreenSaverVantorel]\n" << values;
  }

  // The dword the store holds under name; fails the test when it holds none.
  std::int32_t storedDword(const char* name) {
    const platform::StoreKey key = platform::openStoreKey(kSettingsKey);
    std::int32_t value = 0;
    std::uint32_t size = 4;
    const bool found = key && platform::queryStoreValue(key, name, &value, 4, &size);
    if (key) platform::closeStoreKey(key);
    EXPECT_TRUE(found) << name;
    return value;
  }

  std::string root_, folder_, file_, saved_;
  bool hadSaved_ = false;
};

TEST_F(SettingsTest, WithoutAStoreTheDialogShowsTheDefaults) {
  EXPECT_EQ(platform::openStoreKey(kSettingsKey), 0u);
  loadSettings();
  EXPECT_EQ(settings.bitsPP, 32);
  EXPECT_EQ(settings.dFps, 999999);

  DialogScript s;
  s.command = platform::kIdCancel;
  EXPECT_EQ(runDialog(s), 0);
  EXPECT_EQ(s.shown, (std::map<int, std::string>{{kIdBitsPP, "32"},
                                                 {kIdScreenWidth, "640"},
                                                 {kIdScreenHeight, "480"},
                                                 {kIdDesiredFps, "999999"},
                                                 {kIdGravity, "-10.00500"},
                                                 {kIdBoxMass, "0.02000"}}));
}

// Reals are kept as the single-precision setting times 100000, truncated toward zero, so a
// value can lose its last place on each save.
TEST_F(SettingsTest, RealsRoundTripThroughTheStoreAsScaledIntegers) {
  struct Case {
    const char* name;
    int field;
    const char* typed;
    std::int32_t stored;
    const char* shownNext;
    std::int32_t storedAgain;  // after confirming the shown text unchanged
  };
  const Case cases[] = {
      {"boxMass", kIdBoxMass, "0.02", 1999, "0.01999", 1999},
      {"sGravity", kIdGravity, "-10.005", -1000500, "-10.00500", -1000500},
      {"boxMass", kIdBoxMass, "0.005", 499, "0.00499", 498},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DialogScript first;
    first.typed[c.field] = c.typed;
    EXPECT_EQ(runDialog(first), 0);
    EXPECT_EQ(storedDword(c.name), c.stored);

    settings = {};
    DialogScript second;  // OK with the fields as shown
    runDialog(second);
    EXPECT_EQ(second.shown[c.field], c.shownNext);
    EXPECT_EQ(storedDword(c.name), c.storedAgain);
  }
}

TEST_F(SettingsTest, OkStoresTheFieldsAndPostsTheQuitRequest) {
  DialogScript s;
  s.typed = {{kIdBitsPP, "16"}, {kIdScreenWidth, " 800 "}, {kIdScreenHeight, "600"},
             {kIdDesiredFps, "30"}, {kIdGravity, "-9.81"}, {kIdBoxMass, "0.25"}};
  EXPECT_EQ(runDialog(s), 0);
  platform::Message message;
  ASSERT_TRUE(platform::peekMessage(message));
  EXPECT_EQ(message.kind, platform::kMsgQuit);
  EXPECT_EQ(message.wParam, 0u);

  EXPECT_EQ(storedDword("bitsPP"), 16);
  EXPECT_EQ(storedDword("screenWidth"), 800);
  EXPECT_EQ(storedDword("screenHeight"), 600);
  EXPECT_EQ(storedDword("dFps"), 30);
  EXPECT_EQ(storedDword("sGravity"), -981000);
  EXPECT_EQ(storedDword("boxMass"), 25000);

  // The show reads them back.
  settings = {};
  loadSettings();
  EXPECT_EQ(settings.bitsPP, 16);
  EXPECT_EQ(settings.screenWidth, 800);
  EXPECT_EQ(settings.screenHeight, 600);
  EXPECT_EQ(settings.dFps, 30);
  EXPECT_FLOAT_EQ(settings.sGravity, -9.81f);
  EXPECT_FLOAT_EQ(settings.boxMass, 0.25f);
}

// Whether a control with this text is in the dialog: what the user reads beside a field.
bool dialogShows(const std::string& text) {
  for (int i = 0; i < configDialogTemplate.controlCount; ++i)
    if (configDialogTemplate.controls[i].text && text == configDialogTemplate.controls[i].text)
      return true;
  return false;
}

// A field is read whole: integer fields take a whole number the show can use (from 1, and bits
// per pixel up to 64), real fields a decimal number, blanks around either. Anything else is
// never stored: a box names the field as the dialog labels it, and the dialog stays open with
// what was typed.
TEST_F(SettingsTest, FieldsAreStoredOnlyWhenTheyHoldNumbersTheShowCanUse) {
  struct Case {
    int field;
    const char* name;
    const char* typed;
    std::int32_t stored;  // when refused: nothing is stored
    const char* refusedAs;  // the field's label, or nullptr when the text is stored
  };
  constexpr const char* kStored = nullptr;
  const Case cases[] = {
      {kIdDesiredFps, "dFps", "\t007 ", 7, kStored},
      {kIdDesiredFps, "dFps", "2147483647", 2147483647, kStored},
      {kIdBitsPP, "bitsPP", "64", 64, kStored},
      {kIdBitsPP, "bitsPP", "1", 1, kStored},
      {kIdGravity, "sGravity", " \t-1.5e1 ", -1500000, kStored},
      {kIdGravity, "sGravity", "+.5", 50000, kStored},
      {kIdGravity, "sGravity", "0", 0, kStored},
      {kIdBoxMass, "boxMass", "5.", 500000, kStored},
      // Beyond the 32-bit range the stored integer stops at its ends.
      {kIdGravity, "sGravity", "1e30", 2147483647, kStored},
      {kIdGravity, "sGravity", "-1e300", -2147483647 - 1, kStored},
      {kIdDesiredFps, "dFps", "abc", 0, "Desired Fps"},
      {kIdDesiredFps, "dFps", "12abc", 0, "Desired Fps"},
      {kIdDesiredFps, "dFps", "-5", 0, "Desired Fps"},
      {kIdDesiredFps, "dFps", "", 0, "Desired Fps"},
      {kIdDesiredFps, "dFps", "0", 0, "Desired Fps"},
      {kIdDesiredFps, "dFps", "4294967295", 0, "Desired Fps"},  // -1 as stored
      {kIdDesiredFps, "dFps", "4294967296", 0, "Desired Fps"},
      {kIdScreenWidth, "screenWidth", "abc", 0, "Screen width"},
      {kIdScreenWidth, "screenWidth", "0", 0, "Screen width"},
      {kIdScreenHeight, "screenHeight", "2147483648", 0, "Screen height"},
      {kIdBitsPP, "bitsPP", "0", 0, "Bits per pixel"},
      {kIdBitsPP, "bitsPP", "320", 0, "Bits per pixel"},
      {kIdGravity, "sGravity", "abc", 0, "Gravity"},
      {kIdGravity, "sGravity", "-1.5e1x", 0, "Gravity"},
      {kIdGravity, "sGravity", "2e", 0, "Gravity"},
      {kIdGravity, "sGravity", ".", 0, "Gravity"},
      {kIdGravity, "sGravity", "0x10", 0, "Gravity"},
      {kIdGravity, "sGravity", "inf", 0, "Gravity"},
      {kIdGravity, "sGravity", "nan", 0, "Gravity"},
      // The decimal comma only where the user's number format has it (not in the "C" locale).
      {kIdGravity, "sGravity", "-9,5", 0, "Gravity"},
      {kIdBoxMass, "boxMass", "", 0, "Box mass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::system(("rm -rf '" + folder_ + "'").c_str());
    settings = {};
    drainMessages();
    DialogScript s;
    s.typed[c.field] = c.typed;
    if (!c.refusedAs) {
      runDialog(s);
      EXPECT_EQ(storedDword(c.name), c.stored);
      continue;
    }
    s.cancelAfter = true;
    testing::internal::CaptureStderr();
    {
      testsupport::BoxAnswer answer("ERROR", "Return");
      EXPECT_EQ(runDialog(s), 0);
      EXPECT_TRUE(answer.answered());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(std::string("ERROR: ") + c.refusedAs + " must be ", 0), 0u) << said;
    EXPECT_TRUE(dialogShows(c.refusedAs)) << c.refusedAs;
    EXPECT_EQ(s.after[c.field], c.typed) << "the dialog stays with what was typed";
    EXPECT_EQ(settings.bitsPP, 32) << "the settings are as the dialog loaded them";
    EXPECT_EQ(platform::openStoreKey(kSettingsKey), 0u) << "nothing is stored";
  }
}

TEST_F(SettingsTest, CancelWritesNothing) {
  DialogScript s;
  s.typed[kIdBitsPP] = "16";
  s.command = platform::kIdCancel;
  EXPECT_EQ(runDialog(s), 0);
  platform::Message message;
  ASSERT_TRUE(platform::peekMessage(message));
  EXPECT_EQ(message.kind, platform::kMsgQuit);
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(settings.bitsPP, 32);
  struct stat info;
  EXPECT_NE(stat(folder_.c_str(), &info), 0) << "not even the folder is made";

  plantStore("bitsPP=dword:24\n");
  const std::string before = readFile(file_);
  runDialog(s);
  EXPECT_EQ(readFile(file_), before);
  EXPECT_EQ(settings.bitsPP, 24) << "the dialog loaded the store when it opened";
}

// A save that fails is never passed off as done: a box (its text on standard error too) says
// the settings were not saved and why.
TEST_F(SettingsTest, OkWithAStoreThatCantBeCreatedSaysSoAndKeepsTheValuesInMemoryOnly) {
  std::ofstream(root_ + "/file") << "x";
  setenv("XDG_CONFIG_HOME", (root_ + "/file/below").c_str(), 1);
  DialogScript s;
  s.typed[kIdScreenWidth] = "1024";
  testing::internal::CaptureStderr();
  {
    testsupport::BoxAnswer answer("ERROR", "Return");
    EXPECT_EQ(runDialog(s), 0);
    EXPECT_TRUE(answer.answered());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ERROR: The Settings Were Not Saved.\nThe folder " + root_ +
                      "/file/below can't be made (Not a directory)."),
            std::string::npos)
      << said;
  platform::Message message;
  ASSERT_TRUE(platform::peekMessage(message));
  EXPECT_EQ(message.kind, platform::kMsgQuit);
  EXPECT_EQ(settings.screenWidth, 1024);
  EXPECT_EQ(platform::openStoreKey(kSettingsKey), 0u);
}

// Each value is read on its own: one that is missing or longer than four bytes leaves its
// setting as it was; a shorter one fills the low bytes; the type is not examined.
TEST_F(SettingsTest, LoadReadsValueByValue) {
  settings.bitsPP = 1;
  settings.screenWidth = 2;
  settings.screenHeight = 3;
  settings.dFps = 4;
  plantStore(
      "screenWidth=hex(4):00,04,00,00,00,00,00,00\n"
      "screenHeight=hex(4):58,02\n"
      "dFps=hex(3):1e,00,00,00\n"
      "sGravity=dword:-981000\n"
      "boxMass=hex(4):\n");
  loadSettings();
  EXPECT_EQ(settings.bitsPP, 1) << "missing";
  EXPECT_EQ(settings.screenWidth, 2) << "too long";
  EXPECT_EQ(settings.screenHeight, 600) << "two bytes";
  EXPECT_EQ(settings.dFps, 30) << "another type";
  EXPECT_FLOAT_EQ(settings.sGravity, -9.81f);
  EXPECT_EQ(settings.boxMass, 0.0f) << "no bytes read as 0";
}

TEST_F(SettingsTest, LoadFromADamagedStoreKeepsWhatCameBeforeTheDamage) {
  plantStore("bitsPP=dword:16\nscreenWidth=\x01\xff garbage\nscreenHeight=dword:600\n");
  loadSettings();
  EXPECT_EQ(settings.bitsPP, 16);
  EXPECT_EQ(settings.screenWidth, 640);
  EXPECT_EQ(settings.screenHeight, 480);
}

// The dialog shows only what came before the damage, so OK keeps the damaged file aside, and a
// box tells the user where: standard error alone is never seen from a dialog.
TEST_F(SettingsTest, OkOverADamagedStoreSaysInABoxWhereTheDamagedFileIsKept) {
  plantStore("bitsPP=dword:16\nscreenWidth=dword:oops\n");
  const std::string damaged = readFile(file_);
  DialogScript s;
  testing::internal::CaptureStderr();
  {
    testsupport::BoxAnswer answer("Settings", "Return");
    EXPECT_EQ(runDialog(s), 0);
    EXPECT_TRUE(answer.answered());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Settings: " + file_ + " is damaged; it is kept as " + file_ +
                      ".damaged, and the values read before the damage were saved with the "
                      "new ones."),
            std::string::npos)
      << said;
  EXPECT_EQ(readFile(file_ + ".damaged"), damaged);
  EXPECT_EQ(storedDword("bitsPP"), 16);
  EXPECT_EQ(storedDword("screenWidth"), 640);
}

// The item calls as the procedure relies on them, and a handle that outlived its dialog.
TEST_F(SettingsTest, DialogItemsReadAndWriteTheirFields) {
  static std::vector<std::string> seen;
  seen.clear();
  static platform::DialogHandle kept = 0;
  auto procedure = [](platform::DialogHandle dialog, unsigned message, std::uintptr_t,
                      std::intptr_t) -> std::intptr_t {
    if (message != platform::kDlgInit) return 0;
    kept = dialog;
    char text[8];
    bool ok = true;
    for (const char* field : {"4294967295", "12 34"}) {
      platform::setDialogItemText(dialog, kIdBitsPP, field);
      const unsigned value = platform::getDialogItemInt(dialog, kIdBitsPP, &ok);
      seen.push_back(std::to_string(value) + (ok ? " ok" : " not"));
    }
    platform::setDialogItemInt(dialog, kIdBitsPP, 4294967295u);
    platform::getDialogItemText(dialog, kIdBitsPP, text, sizeof text);
    seen.push_back(text);
    platform::setDialogItemText(dialog, kIdGravity, "-10.00500");
    const int length = platform::getDialogItemText(dialog, kIdGravity, text, sizeof text);
    seen.push_back(std::to_string(length) + " " + text);
    platform::getDialogItemText(dialog, platform::kIdCancel, text, sizeof text);
    seen.push_back(text);
    const int unknown = platform::getDialogItemText(dialog, 4242, text, sizeof text);
    seen.push_back(std::to_string(unknown) + "[" + text + "]");
    platform::endDialog(dialog, 7);
    return 1;
  };
  EXPECT_EQ(platform::runModalDialog(configDialogTemplate, procedure), 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"4294967295 ok", "0 not", "4294967", "7 -10.005",
                                             "Cancel", "0[]"}));

  char text[8] = "keep";
  EXPECT_EQ(platform::getDialogItemText(kept, kIdGravity, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  bool ok = true;
  EXPECT_EQ(platform::getDialogItemInt(kept, kIdBitsPP, &ok), 0u);
  EXPECT_FALSE(ok);
  platform::setDialogItemText(kept, kIdGravity, "x");  // must do nothing
}

}  // namespace
