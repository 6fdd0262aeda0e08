// The per-user settings store on Linux: the keys and typed values live in one text file,
// $XDG_CONFIG_HOME/vantorel/settings.ini (~/.config when the variable is unset), which is
// replaced atomically whenever a key opened for writing is closed. Like the registry hive it
// stands for, a save changes only the values it writes, and a file that could not be read is
// never replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/file_io.h"
#include "platform/posix/settings_store_format.h"
#include "platform/posix/settings_store.h"

namespace platform {
namespace {

using posix::StoreFileKey;
using posix::StoreFileValue;
using posix::StoreHive;

// What a StoreKey handle points at: a copy of the key's values, and for a key opened for
// writing the values set through it, applied to the file when it is closed.
struct OpenStoreKey {
  std::string path;
  std::string folder;  // where a key opened for writing is saved
  bool writable = false;
  StoreFileKey snapshot;
  std::vector<StoreFileValue> changes;
};

std::string lastError;
std::string lastNotice;

// Records why a save failed, for storeErrorText; always returns false.
bool fail(const std::string& why) {
  lastError = why;
  return false;
}

std::string errorText(int number) { return std::strerror(number); }

// The folder that holds the store: $XDG_CONFIG_HOME/vantorel, where a relative or empty
// variable counts as unset and ~/.config is used instead. Empty when no home is known.
std::string storeFolder() {
  const std::string base = posix::userBaseFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base + "/vantorel";
}

std::string storeFile(const std::string& folder) { return folder + "/settings.ini"; }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the store's file really is: settings.ini itself, or the file its symbolic link (or
// chain of them) leads to, which a save then replaces instead of the link. The target need
// not exist yet. Empty when the chain does not end (a loop).
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), &target[0], target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : folderOf(path) + "/" + target;
  }
  return std::string();
}

// What a look at the store's file found.
enum class FileState {
  Missing,     // no file: an empty hive
  Valid,       // read whole
  Damaged,     // read up to its first line that is not valid, or up to the size limit
  Unreadable,  // there, but not a regular file or not readable: never replaced
};

struct StoreFile {
  std::string path;  // the file a save replaces (a symbolic link's target)
  FileState state = FileState::Missing;
  mode_t mode = 0;  // permission bits of an existing file
  StoreHive hive;
  std::string problem;  // why it is unreadable
};

// Reads the store's file as far as it is valid. Only a regular file is read, and opening never
// waits: a FIFO or a device in its place would otherwise block the program for good. Only the
// first kStoreFileLimit bytes count, and of a longer file only its whole lines.
StoreFile readStoreFile(const std::string& folder) {
  StoreFile file;
  if (folder.empty()) return file;
  file.path = followLinks(storeFile(folder));
  if (file.path.empty()) {
    file.path = storeFile(folder);
    file.state = FileState::Unreadable;
    file.problem = file.path + " can't be read (" + errorText(ELOOP) + ").";
    return file;
  }
  const int fd = open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return file;
    file.state = FileState::Unreadable;
    file.problem = file.path + " can't be read (" + errorText(errno) + ").";
    return file;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    file.state = FileState::Unreadable;
    file.problem = file.path + (S_ISDIR(info.st_mode) ? " is a folder, not a settings file."
                                                      : " is not a regular file.");
    return file;
  }
  file.mode = info.st_mode & 07777;
  std::string text(posix::kStoreFileLimit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      file.state = FileState::Unreadable;
      file.problem = file.path + " can't be read (" + errorText(error) + ").";
      return file;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bool whole = true;
  if (got > posix::kStoreFileLimit) {
    const std::size_t lastNewline = text.rfind('\n', posix::kStoreFileLimit - 1);
    got = lastNewline == std::string::npos ? 0 : lastNewline + 1;
    whole = false;
  }
  whole = posix::parseStore(text.data(), got, file.hive) && whole;
  file.state = whole ? FileState::Valid : FileState::Damaged;
  return file;
}

// A new file gets the permissions any new file of the user gets.
mode_t newFileMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// Replaces the file with the hive: a temporary file in the same folder is written with the
// old file's permissions, flushed to the disk and renamed over it, so the file is always
// either the old or the new hive.
bool writeHive(const StoreFile& file) {
  const std::string text = posix::formatStore(file.hive);
  if (text.size() > posix::kStoreFileLimit)
    return fail("The settings would not fit the settings file's size limit.");
  std::string temporary = file.path + ".tmp-XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) return fail("A file can't be made in " + folderOf(file.path) + " (" +
                          errorText(errno) + ").");
  const mode_t mode = file.state == FileState::Missing ? newFileMode() : file.mode;
  errno = 0;
  bool ok = fchmod(fd, mode) == 0 && posix::writeAll(fd, text.data(), text.size()) &&
            fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && rename(temporary.c_str(), file.path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    unlink(temporary.c_str());
    return fail(file.path + " can't be written (" + errorText(error ? error : EIO) + ").");
  }
  // The rename itself reaches the disk only with the folder's entry.
  const int folderFd = open(folderOf(file.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}

// Keeps a damaged file beside itself as <name>.damaged before it is replaced, so what could
// not be read is never lost: a second name for the same file where the folder allows one,
// else the file is moved there. The user is told through storeNoticeText.
bool keepDamaged(const StoreFile& file) {
  const std::string kept = file.path + ".damaged";
  unlink(kept.c_str());
  if (link(file.path.c_str(), kept.c_str()) != 0 && rename(file.path.c_str(), kept.c_str()) != 0)
    return fail(file.path + " is damaged and can't be kept aside as " + kept + " (" +
                errorText(errno) + ").");
  lastNotice = file.path + " is damaged; it is kept as " + kept +
               ", and the values read before the damage were saved with the new ones.";
  return true;
}

// Holds the store's folder locked for one save, so that saves of two programs never
// interleave: the second reads the file the first has written. Without the lock a second
// save could take the first one's new file for the damaged one and keep it aside over the
// real damaged copy. Where the folder can't be locked the save goes ahead unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// Creates the folder and its missing parents (mode 0700, as for a user's configuration).
bool makeFolders(const std::string& folder) {
  std::string part;
  if (!posix::makeMissingFolders(folder, part))
    return fail("The folder " + part + " can't be made (" + errorText(errno) + ").");
  struct stat info;
  if (stat(folder.c_str(), &info) != 0)
    return fail("The folder " + folder + " can't be made (" + errorText(errno) + ").");
  if (!S_ISDIR(info.st_mode)) return fail(folder + " is not a folder.");
  return true;
}

// Whether a save could replace the file: it was read (or is missing) and its folder takes a
// new file.
bool canReplace(const StoreFile& file) {
  if (file.state == FileState::Unreadable)
    return fail(file.problem + " It was left as it is.");
  const std::string folder = folderOf(file.path);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return fail("The folder " + folder + " can't be written to (" + errorText(errno) + ").");
  return true;
}

void applyValue(std::vector<StoreFileValue>& values, const StoreFileValue& value) {
  for (StoreFileValue& existing : values) {
    if (strcasecmp(existing.name.c_str(), value.name.c_str()) == 0) {
      existing.type = value.type;
      existing.data = value.data;
      return;
    }
  }
  values.push_back(value);
}

StoreKey handleOf(OpenStoreKey* key) { return reinterpret_cast<StoreKey>(key); }
OpenStoreKey* recordOf(StoreKey key) { return reinterpret_cast<OpenStoreKey*>(key); }

}  // namespace

// A file that isn't there, can't be read or isn't a regular file reads as a missing store.
StoreKey openStoreKey(const char* keyPath) {
  if (!posix::isValidKeyPath(keyPath)) return 0;
  StoreFile file = readStoreFile(storeFolder());
  StoreFileKey* found = posix::findStoreKey(file.hive, keyPath);
  if (!found) return 0;
  auto* key = new OpenStoreKey;
  key->path = found->path;
  key->snapshot = std::move(*found);
  return handleOf(key);
}

// Fails, saying why, when the folder can't be made or written, or when a file is there that
// could not be read: the save would destroy what it could not read.
StoreKey createStoreKey(const char* keyPath) {
  if (!posix::isValidKeyPath(keyPath)) {
    fail("The settings key's name is not valid.");
    return 0;
  }
  const std::string folder = storeFolder();
  if (folder.empty()) {
    fail("No home folder is known for the settings.");
    return 0;
  }
  if (!makeFolders(folder)) return 0;
  StoreFile file = readStoreFile(folder);
  if (!canReplace(file)) return 0;
  auto* key = new OpenStoreKey;
  key->writable = true;
  key->folder = folder;
  if (StoreFileKey* found = posix::findStoreKey(file.hive, keyPath)) {
    key->path = found->path;
    key->snapshot = std::move(*found);
  } else {
    key->path = keyPath;
  }
  return handleOf(key);
}

bool queryStoreValue(StoreKey key, const char* name, void* data, std::uint32_t capacity,
                     std::uint32_t* size) {
  OpenStoreKey* record = recordOf(key);
  if (!record || !name) return false;
  const StoreFileValue* value = nullptr;
  for (const StoreFileValue& change : record->changes)
    if (strcasecmp(change.name.c_str(), name) == 0) value = &change;
  if (!value) value = posix::findStoreValue(record->snapshot, name);
  if (!value) return false;
  const auto length = static_cast<std::uint32_t>(value->data.size());
  if (size) *size = length;
  if (!data) return true;  // only the size was asked for
  if (length > capacity) return false;
  if (length > 0) std::memcpy(data, value->data.data(), length);
  return true;
}

bool setStoreValue(StoreKey key, const char* name, StoreValueType type, const void* data,
                   std::uint32_t size) {
  OpenStoreKey* record = recordOf(key);
  if (!record || !record->writable || !posix::isValidValueName(name)) return false;
  if (size > posix::kStoreValueLimit || (size > 0 && !data)) return false;
  StoreFileValue value;
  value.name = name;
  value.type = static_cast<std::uint32_t>(type);
  value.data.assign(static_cast<const std::uint8_t*>(data),
                    static_cast<const std::uint8_t*>(data) + size);
  applyValue(record->changes, value);
  return true;
}

bool closeStoreKey(StoreKey key) {
  OpenStoreKey* record = recordOf(key);
  if (!record) return true;
  bool saved = true;
  if (record->writable) {
    // Merge into the file as it is now, so keys and values written meanwhile are kept; the
    // checks of createStoreKey are made again, since the file may have changed since.
    const FolderLock lock(record->folder);
    lastNotice.clear();
    StoreFile file = readStoreFile(record->folder);
    if (posix::afterSaveRead) posix::afterSaveRead();
    saved = canReplace(file);
    if (saved) {
      StoreFileKey* target = posix::findStoreKey(file.hive, record->path.c_str());
      if (!target) {
        file.hive.keys.push_back(StoreFileKey{record->path, {}});
        target = &file.hive.keys.back();
      }
      for (const StoreFileValue& change : record->changes) applyValue(target->values, change);
      if (file.state == FileState::Damaged) saved = keepDamaged(file);
      if (saved) saved = writeHive(file);
    }
  }
  delete record;
  return saved;
}

const char* storeErrorText() { return lastError.c_str(); }

const char* storeNoticeText() { return lastNotice.c_str(); }

namespace posix {
void (*afterSaveRead)() = nullptr;
}

}  // namespace platform
