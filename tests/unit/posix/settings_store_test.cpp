// The per-user store on Linux: its file, key and value rules, damaged files, atomic
// replacement and folders it can't write to.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/settings_store_format.h"
#include "platform/posix/settings_store.h"

namespace {

using platform::StoreKey;
using platform::StoreValueType;

constexpr const char* kKey = "Software\\ScreenSaverVantorel";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

void setDword(StoreKey key, const char* name, std::int32_t value) {
  ASSERT_TRUE(platform::setStoreValue(key, name, StoreValueType::Dword, &value, 4));
}

// The dword the key holds under name, or nothing when the query fails.
bool queryDword(StoreKey key, const char* name, std::int32_t& value) {
  std::uint32_t size = 4;
  return platform::queryStoreValue(key, name, &value, 4, &size) && size == 4;
}

// Each test gets its own empty $XDG_CONFIG_HOME.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantorel-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    config_ = root_ + "/config";
    folder_ = config_ + "/vantorel";
    file_ = folder_ + "/settings.ini";
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = old, hadConfig_ = true;
    if (const char* old = std::getenv("HOME")) savedHome_ = old, hadHome_ = true;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (hadConfig_) setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    if (hadHome_) setenv("HOME", savedHome_.c_str(), 1);
    else unsetenv("HOME");
    std::system(("chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'").c_str());
  }

  // A store file with the given text, as if written by hand.
  void plantFile(const std::string& text) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
    writeFile(file_, text);
  }

  void writeOneValue(std::int32_t value) {
    const StoreKey key = platform::createStoreKey(kKey);
    ASSERT_NE(key, 0u);
    setDword(key, "bitsPP", value);
    platform::closeStoreKey(key);
  }

  std::string root_, config_, folder_, file_;
  std::string savedConfig_, savedHome_;
  bool hadConfig_ = false, hadHome_ = false;
};

TEST_F(SettingsStoreTest, WritesTheDocumentedFileAndReadsItBack) {
  const StoreKey key = platform::createStoreKey(kKey);
  ASSERT_NE(key, 0u);
  setDword(key, "bitsPP", 32);
  setDword(key, "sGravity", -1000500);
  const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 0xab};
  ASSERT_TRUE(platform::setStoreValue(key, "eight", StoreValueType::Dword, eight, 8));
  ASSERT_TRUE(platform::setStoreValue(key, "empty", StoreValueType::Dword, nullptr, 0));
  setDword(key, "BITSPP", 16);  // the same value: names ignore case
  platform::closeStoreKey(key);

  EXPECT_EQ(readFile(file_),
            "# Vantorel settings: one [key] section per store key, one value a line.\n"
            "# name=dword:<number> is a 4-byte number; name=hex(<type>):<bytes> holds any other "
            "value.\n"
            "\n"
            "[Software\\ScreenSaverVantorel]\n"
            "bitsPP=dword:16\n"
            "sGravity=dword:-1000500\n"
            "eight=hex(4):01,02,03,04,05,06,07,ab\n"
            "empty=hex(4):\n");
  EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"settings.ini"});  // no temporary left

  const StoreKey read = platform::openStoreKey("software\\screensavervantorel");
  ASSERT_NE(read, 0u);
  std::int32_t value = 0;
  EXPECT_TRUE(queryDword(read, "bitspp", value));
  EXPECT_EQ(value, 16);
  EXPECT_TRUE(queryDword(read, "sGravity", value));
  EXPECT_EQ(value, -1000500);
  EXPECT_FALSE(queryDword(read, "missing", value));

  // A value longer than the destination fails and reports its size; without a destination
  // only the size is asked for.
  std::uint8_t small[4] = {9, 9, 9, 9};
  std::uint32_t size = 4;
  EXPECT_FALSE(platform::queryStoreValue(read, "eight", small, 4, &size));
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(small[0], 9);
  size = 0;
  EXPECT_TRUE(platform::queryStoreValue(read, "eight", nullptr, 0, &size));
  EXPECT_EQ(size, 8u);
  std::uint8_t all[8] = {};
  EXPECT_TRUE(platform::queryStoreValue(read, "eight", all, 8, &size));
  EXPECT_EQ(0, std::memcmp(all, eight, 8));
  EXPECT_TRUE(platform::queryStoreValue(read, "empty", small, 4, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(platform::setStoreValue(read, "bitsPP", StoreValueType::Dword, &value, 4))
      << "a key opened for reading takes no values";
  platform::closeStoreKey(read);
}

TEST_F(SettingsStoreTest, OpeningAMissingKeyFailsAndCreatingMakesIt) {
  EXPECT_EQ(platform::openStoreKey(kKey), 0u) << "no file";
  EXPECT_FALSE(exists(config_)) << "reading creates nothing";
  plantFile("[Software\\Other]\nx=dword:1\n");
  EXPECT_EQ(platform::openStoreKey(kKey), 0u) << "a file without the key";

  const StoreKey created = platform::createStoreKey(kKey);
  ASSERT_NE(created, 0u);
  platform::closeStoreKey(created);
  const StoreKey opened = platform::openStoreKey(kKey);
  EXPECT_NE(opened, 0u) << "a created key exists even without values";
  platform::closeStoreKey(opened);
  EXPECT_NE(readFile(file_).find("[Software\\Other]\nx=dword:1\n"), std::string::npos)
      << "other keys are kept";
}

TEST_F(SettingsStoreTest, ReadsAHandEditedFile) {
  plantFile(
      "; written by hand\r\n"
      "\r\n"
      "  [Software\\ScreenSaverVantorel]  \r\n"
      "  bitsPP =  dword:4294967295\r\n"
      "\tdFps=dword:-2147483648\r\n"
      "screenWidth=hex(3):20,03,00,00\r\n"
      "screenHeight=DWORD:5\r\n"    // not valid: reading stops here
      "boxMass=dword:7\r\n");
  const StoreKey key = platform::openStoreKey(kKey);
  ASSERT_NE(key, 0u);
  std::int32_t value = 0;
  EXPECT_TRUE(queryDword(key, "bitsPP", value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(queryDword(key, "dFps", value));
  EXPECT_EQ(value, INT32_MIN);
  EXPECT_TRUE(queryDword(key, "screenWidth", value)) << "the type is kept, not examined";
  EXPECT_EQ(value, 800);
  EXPECT_FALSE(queryDword(key, "screenHeight", value));
  EXPECT_FALSE(queryDword(key, "boxMass", value));
  platform::closeStoreKey(key);
}

// Damaged files read as far as they are valid; none of them may crash the reader.
TEST_F(SettingsStoreTest, DamagedFilesReadAsFarAsTheyAreValid) {
  struct Case {
    const char* what;
    std::string text;
    bool keyFound;
    bool aFound;  // the value before the damage
    bool bFound;  // the value after it
  };
  const std::string head = "[Software\\ScreenSaverVantorel]\na=dword:1\n";
  const Case cases[] = {
      {"binary garbage", std::string("\x00\xff\x13[\x80\n", 6), false, false, false},
      {"value before any key", "a=dword:1\n" + head, false, false, false},
      {"unclosed key", "[Software\\ScreenSaverVantorel\na=dword:1\n", false, false, false},
      {"line without =", head + "b dword:2\nb=dword:2\n", true, true, false},
      {"dword too large", head + "b=dword:4294967296\n", true, true, false},
      {"dword too small", head + "b=dword:-2147483649\n", true, true, false},
      {"dword with junk", head + "b=dword:12x\n", true, true, false},
      {"odd hex digit", head + "b=hex(4):0,01\n", true, true, false},
      {"hex without type", head + "b=hex:01\n", true, true, false},
      {"unknown type word", head + "b=sz:hello\n", true, true, false},
      {"control character", head + std::string("b\x01=dword:2\n", 11), true, true, false},
      {"NUL in a line", head + std::string("b=dword:2\0\n", 11), true, true, false},
      {"cut off without newline", head + "b=dword:2", true, true, true},
      {"cut off inside a value", head + "b=dword:", true, true, false},
      {"byte order mark after the start", head + "\xEF\xBB\xBF" "b=dword:2\n", true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plantFile(c.text);
    const StoreKey key = platform::openStoreKey(kKey);
    EXPECT_EQ(key != 0, c.keyFound);
    if (!key) continue;
    std::int32_t value = 0;
    EXPECT_EQ(queryDword(key, "a", value), c.aFound);
    EXPECT_EQ(queryDword(key, "b", value), c.bFound);
    platform::closeStoreKey(key);
  }
}

TEST_F(SettingsStoreTest, OversizedFileReadsOnlyItsWholeLinesUpToTheLimit) {
  std::string text = "[Software\\ScreenSaverVantorel]\na=dword:1\n";
  const std::size_t bStart = platform::posix::kStoreFileLimit - 5;
  const std::string filler = "# " + std::string(98, 'x') + "\n";
  while (text.size() + 200 < bStart) text += filler;
  text += "#" + std::string(bStart - text.size() - 2, 'x') + "\n";
  text += "b=dword:2\n";  // crosses the limit
  text += "c=dword:3\n" + std::string(1 << 20, '#');
  plantFile(text);
  const StoreKey key = platform::openStoreKey(kKey);
  ASSERT_NE(key, 0u);
  std::int32_t value = 0;
  EXPECT_TRUE(queryDword(key, "a", value));
  EXPECT_FALSE(queryDword(key, "b", value));
  EXPECT_FALSE(queryDword(key, "c", value));
  platform::closeStoreKey(key);

  plantFile(std::string(platform::posix::kStoreFileLimit * 2, 'z'));  // one endless line
  EXPECT_EQ(platform::openStoreKey(kKey), 0u);
  writeOneValue(5);  // the next write replaces the damaged file with a valid one
  const StoreKey rewritten = platform::openStoreKey(kKey);
  ASSERT_NE(rewritten, 0u);
  EXPECT_TRUE(queryDword(rewritten, "bitsPP", value));
  EXPECT_EQ(value, 5);
  platform::closeStoreKey(rewritten);
}

// A write that can't finish (here: a file-size limit standing in for a full disk) leaves the
// old file whole and no temporary behind.
TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFileWhole) {
  writeOneValue(24);
  const std::string before = readFile(file_);
  ASSERT_FALSE(before.empty());

  const StoreKey key = platform::createStoreKey(kKey);
  ASSERT_NE(key, 0u);
  setDword(key, "bitsPP", 16);
  std::vector<std::uint8_t> big(8000, 0x5a);
  ASSERT_TRUE(platform::setStoreValue(key, "big", StoreValueType::Dword, big.data(),
                                      static_cast<std::uint32_t>(big.size())));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  auto* const oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_FALSE(platform::closeStoreKey(key));
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(std::string(platform::storeErrorText()).find("can't be written"), std::string::npos);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(readFile(file_), before);
  EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"settings.ini"});
}

// Drops root's right to write anywhere for as long as it lives, so permission bits bind.
struct WithoutRoot {
  WithoutRoot() {
    if (geteuid() == 0 && seteuid(65534) == 0) dropped = true;
  }
  ~WithoutRoot() {
    if (dropped && seteuid(0) != 0) std::abort();
  }
  bool dropped = false;
};

TEST_F(SettingsStoreTest, AFolderThatCantBeWrittenTakesNothing) {
  // A folder that can't be made: its parent is a file.
  writeFile(root_ + "/plain-file", "x");
  setenv("XDG_CONFIG_HOME", (root_ + "/plain-file/config").c_str(), 1);
  EXPECT_EQ(platform::createStoreKey(kKey), 0u);
  EXPECT_NE(std::string(platform::storeErrorText()).find("plain-file/config can't be made"),
            std::string::npos)
      << platform::storeErrorText();
  EXPECT_EQ(platform::openStoreKey(kKey), 0u);

  // A read-only folder that already holds the store: still readable, never written.
  setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  writeOneValue(24);
  const std::string before = readFile(file_);
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(config_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  {
    WithoutRoot unprivileged;
    EXPECT_EQ(platform::createStoreKey(kKey), 0u);
    EXPECT_NE(std::string(platform::storeErrorText()).find("can't be written to"),
              std::string::npos)
        << platform::storeErrorText();
    const StoreKey key = platform::openStoreKey(kKey);
    EXPECT_NE(key, 0u);
    platform::closeStoreKey(key);
  }
  EXPECT_EQ(readFile(file_), before);
  EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"settings.ini"});
}

// What can stand in the file's place besides a settings file. None of them is read, none may
// block the program, and none is ever replaced by a save: the save fails and says why.
TEST_F(SettingsStoreTest, WhatCantBeReadReadsAsMissingAndIsNeverReplaced) {
  struct Case {
    const char* what;
    const char* plant;   // shell command run in the folder
    const char* reason;  // in the error text
    bool root;           // can run as root (permission bits do not bind root)
  };
  const Case cases[] = {
      {"a FIFO", "mkfifo settings.ini", "not a regular file", true},
      {"a folder", "mkdir settings.ini && touch settings.ini/x", "is a folder", true},
      {"a file without read permission",
       "printf '[Software\\\\ScreenSaverVantorel]\\nbitsPP=dword:24\\n' > settings.ini && "
       "chmod 0200 settings.ini",
       "Permission denied", false},
      {"a link that leads round in a loop", "ln -s settings.ini settings.ini", "can't be read",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "' && cd '" +
                           folder_ + "' && " + c.plant).c_str()),
              0);
    ASSERT_EQ(std::system(("chmod 0755 '" + root_ + "' '" + config_ + "' '" + folder_ + "'")
                              .c_str()),
              0);
    std::unique_ptr<WithoutRoot> unprivileged;
    if (!c.root) {
      unprivileged = std::make_unique<WithoutRoot>();
      if (geteuid() == 0) continue;  // root reads every file
    }
    EXPECT_EQ(platform::openStoreKey(kKey), 0u);
    EXPECT_EQ(platform::createStoreKey(kKey), 0u);
    EXPECT_NE(std::string(platform::storeErrorText()).find(c.reason), std::string::npos)
        << platform::storeErrorText();
    EXPECT_NE(std::string(platform::storeErrorText()).find("settings.ini"), std::string::npos);
    EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"settings.ini"});
  }
}

// A key created while the file was readable is not saved over a file that has since become
// unreadable.
TEST_F(SettingsStoreTest, ASaveChecksTheFileAgainWhenTheKeyIsClosed) {
  writeOneValue(24);
  const std::string before = readFile(file_);
  const StoreKey key = platform::createStoreKey(kKey);
  ASSERT_NE(key, 0u);
  setDword(key, "bitsPP", 16);
  ASSERT_EQ(std::remove(file_.c_str()), 0);
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  EXPECT_FALSE(platform::closeStoreKey(key));
  EXPECT_NE(std::string(platform::storeErrorText()).find("not a regular file"), std::string::npos);
  struct stat info;
  ASSERT_EQ(lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Like a registry hive, a save changes only the values it writes: other keys and values stay,
// a symbolic link keeps leading to the file it names (which takes the new values), and the
// file keeps its permissions.
TEST_F(SettingsStoreTest, ASaveChangesOnlyItsValuesThroughALinkKeepingThePermissions) {
  const std::string real = root_ + "/real";
  ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "' '" + real + "'").c_str()), 0);
  writeFile(real + "/target.ini",
            "[Other\\Key]\nkept=dword:7\n"
            "[Software\\ScreenSaverVantorel]\nbitsPP=dword:24\nmine=hex(3):01,02\n");
  ASSERT_EQ(chmod((real + "/target.ini").c_str(), 0640), 0);
  ASSERT_EQ(symlink("../../real/target.ini", file_.c_str()), 0);

  writeOneValue(16);
  struct stat info;
  ASSERT_EQ(lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is still a link";
  ASSERT_EQ(stat((real + "/target.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const std::string text = readFile(real + "/target.ini");
  EXPECT_NE(text.find("[Other\\Key]\nkept=dword:7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("bitsPP=dword:16\nmine=hex(3):01,02\n"), std::string::npos) << text;
  EXPECT_EQ(folderEntries(real), std::vector<std::string>{"target.ini"});

  // A file made by the first save gets the permissions the user's new files get.
  const mode_t mask = umask(027);
  std::remove((real + "/target.ini").c_str());
  writeOneValue(8);
  umask(mask);
  ASSERT_EQ(stat((real + "/target.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A damaged file loses its lines from the damage on when it is replaced, so it is kept aside
// first, and the store says so for the user.
TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideBeforeItIsReplaced) {
  const std::string damaged =
      "[Software\\ScreenSaverVantorel]\na=dword:1\nb=dword:oops\nc=dword:3\n";
  plantFile(damaged);
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  writeOneValue(5);
  EXPECT_EQ(std::string(platform::storeNoticeText()),
            file_ + " is damaged; it is kept as " + file_ +
                ".damaged, and the values read before the damage were saved with the new ones.");
  EXPECT_EQ(readFile(file_ + ".damaged"), damaged);
  const std::string text = readFile(file_);
  EXPECT_NE(text.find("a=dword:1\nbitsPP=dword:5\n"), std::string::npos) << text;
  struct stat info;
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // A valid file is replaced without a copy and without a word.
  std::remove((file_ + ".damaged").c_str());
  writeOneValue(6);
  EXPECT_STREQ(platform::storeNoticeText(), "");
  EXPECT_FALSE(exists(file_ + ".damaged"));
}

// Editors may start a file with a UTF-8 byte order mark: it reads as nothing, so the file is
// whole, and a save neither keeps it aside nor says a word.
TEST_F(SettingsStoreTest, AByteOrderMarkAtTheStartReadsAsNothing) {
  plantFile("\xEF\xBB\xBF[Software\\ScreenSaverVantorel]\r\n"
            "bitsPP=dword:24\r\nkept=dword:7\r\n");
  const StoreKey key = platform::openStoreKey(kKey);
  ASSERT_NE(key, 0u);
  std::int32_t value = 0;
  EXPECT_TRUE(queryDword(key, "bitsPP", value));
  EXPECT_EQ(value, 24);
  EXPECT_TRUE(queryDword(key, "kept", value));
  platform::closeStoreKey(key);

  writeOneValue(16);
  EXPECT_STREQ(platform::storeNoticeText(), "");
  EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"settings.ini"});
  const std::string text = readFile(file_);
  EXPECT_NE(text.find("bitsPP=dword:16\nkept=dword:7\n"), std::string::npos) << text;
}

// True while /proc/locks shows a thread of this process waiting for a lock another holds.
bool waitingForALock() {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, mode, owner;
    fields >> number >> arrow >> kind >> advisory >> mode >> owner;
    if (arrow == "->" && owner == std::to_string(getpid())) return true;
  }
  return false;
}

// Two dialogs read one damaged file and are confirmed one after the other. The first save is
// played into the second one's gap between reading the file and replacing it, as a slow disk
// can make it happen: the damaged original must survive as the copy kept aside, and neither
// save may lose the other's values.
TEST_F(SettingsStoreTest, TwoSavesOverOneDamagedFileKeepTheDamagedCopy) {
  const std::string damaged =
      "[Software\\ScreenSaverVantorel]\na=dword:1\nb=dword:oops\nc=dword:3\n";
  plantFile(damaged);
  static std::thread first;
  static bool firstSaved = false;
  static std::atomic<bool> firstDone{false};
  platform::posix::afterSaveRead = [] {
    platform::posix::afterSaveRead = nullptr;
    first = std::thread([] {
      const StoreKey key = platform::createStoreKey(kKey);
      std::int32_t width = 800;
      firstSaved = key &&
                   platform::setStoreValue(key, "screenWidth", StoreValueType::Dword, &width,
                                           4) &&
                   platform::closeStoreKey(key);
      firstDone = true;
    });
    // Go on once the first save has finished, or once it waits for this one.
    while (!firstDone && !waitingForALock()) usleep(1000);
  };
  writeOneValue(5);
  platform::posix::afterSaveRead = nullptr;
  ASSERT_TRUE(first.joinable());
  first.join();
  EXPECT_TRUE(firstSaved);

  EXPECT_EQ(readFile(file_ + ".damaged"), damaged);
  const std::string text = readFile(file_);
  EXPECT_NE(text.find("a=dword:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("bitsPP=dword:5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("screenWidth=dword:800\n"), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, WithoutAnAbsoluteConfigHomeTheStoreLivesInHomeDotConfig) {
  setenv("HOME", root_.c_str(), 1);
  const char* settings[] = {nullptr, "", "relative/config"};
  for (const char* setting : settings) {
    SCOPED_TRACE(setting ? setting : "(unset)");
    if (setting) setenv("XDG_CONFIG_HOME", setting, 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::remove((root_ + "/.config/vantorel/settings.ini").c_str());
    writeOneValue(16);
    EXPECT_TRUE(exists(root_ + "/.config/vantorel/settings.ini"));
  }
  EXPECT_FALSE(exists(root_ + "/relative"));
}

// The file's text format on its own: what the writer makes, the reader takes back unchanged.
TEST(SettingsStoreFormat, FormattedHiveReadsBackTheSame) {
  platform::posix::StoreHive hive;
  hive.keys.push_back(
      {"A\\B", {{"x", 4, {0xff, 0xff, 0xff, 0x7f}}, {"y z", 0, {}}, {"w", 3, {1}}}});
  hive.keys.push_back({"Other key", {{"v", 4, {1, 2}}}});
  const std::string text = platform::posix::formatStore(hive);
  platform::posix::StoreHive back;
  ASSERT_TRUE(platform::posix::parseStore(text.data(), text.size(), back));
  EXPECT_EQ(platform::posix::formatStore(back), text);
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_EQ(back.keys[0].values[1].name, "y z");
  EXPECT_EQ(back.keys[1].values[0].data, (std::vector<std::uint8_t>{1, 2}));

  for (const char* bad : {"", " lead", "trail ", "[x", "#x", ";x", "a=b", "tab\there"})
    EXPECT_FALSE(platform::posix::isValidValueName(bad)) << bad;
  for (const char* bad : {"", "a]b", " a", "a\nb"})
    EXPECT_FALSE(platform::posix::isValidKeyPath(bad)) << bad;
}

}  // namespace
