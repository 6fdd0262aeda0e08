// The per-user settings store on Linux: the keys and typed values live in one text file,
// $XDG_CONFIG_HOME/vantorel/settings.ini (~/.config when the variable is unset), which is
// replaced atomically whenever a key opened for writing is closed.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/common/settings_store_format.h"

namespace platform {
namespace {

using common::StoreFileKey;
using common::StoreFileValue;
using common::StoreHive;

// What a StoreKey handle points at: a copy of the key's values, and for a key opened for
// writing the values set through it, applied to the file when it is closed.
struct OpenStoreKey {
  std::string path;
  std::string folder;  // where a key opened for writing is saved
  bool writable = false;
  StoreFileKey snapshot;
  std::vector<StoreFileValue> changes;
};

// The folder that holds the store: $XDG_CONFIG_HOME/vantorel, where a relative or empty
// variable counts as unset and ~/.config is used instead. Empty when no home is known.
std::string storeFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/vantorel";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.config/vantorel";
}

std::string storeFile(const std::string& folder) { return folder + "/settings.ini"; }

// The hive as far as the file is valid; an absent or unreadable file gives an empty hive.
// Only the first kStoreFileLimit bytes count, and of a longer file only its whole lines.
StoreHive readHive(const std::string& folder) {
  StoreHive hive;
  if (folder.empty()) return hive;
  const int fd = open(storeFile(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return hive;
  std::string text(common::kStoreFileLimit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > common::kStoreFileLimit) {
    const std::size_t lastNewline = text.rfind('\n', common::kStoreFileLimit - 1);
    got = lastNewline == std::string::npos ? 0 : lastNewline + 1;
  }
  common::parseStore(text.data(), got, hive);
  return hive;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces the file with the hive: a temporary file in the same folder is written, flushed to
// the disk and renamed over it, so the file is always either the old or the new hive.
bool writeHive(const std::string& folder, const StoreHive& hive) {
  const std::string text = common::formatStore(hive);
  if (text.size() > common::kStoreFileLimit) return false;
  std::string temporary = storeFile(folder) + ".tmp-XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(temporary.c_str(), storeFile(folder).c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk only with the folder's entry.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}

// Creates the folder and its missing parents (mode 0700, as for a user's configuration).
bool makeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

StoreKey openStoreKey(const char* keyPath) {
  if (!common::isValidKeyPath(keyPath)) return 0;
  StoreHive hive = readHive(storeFolder());
  StoreFileKey* found = common::findStoreKey(hive, keyPath);
  if (!found) return 0;
  auto* key = new OpenStoreKey;
  key->path = found->path;
  key->snapshot = std::move(*found);
  return handleOf(key);
}

StoreKey createStoreKey(const char* keyPath) {
  if (!common::isValidKeyPath(keyPath)) return 0;
  const std::string folder = storeFolder();
  if (folder.empty() || !makeFolders(folder)) return 0;
  // A folder that can't take the new file fails here, as a key that can't be created.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return 0;
  StoreHive hive = readHive(folder);
  auto* key = new OpenStoreKey;
  key->writable = true;
  key->folder = folder;
  if (StoreFileKey* found = common::findStoreKey(hive, keyPath)) {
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
  if (!value) value = common::findStoreValue(record->snapshot, name);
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
  if (!record || !record->writable || !common::isValidValueName(name)) return false;
  if (size > common::kStoreValueLimit || (size > 0 && !data)) return false;
  StoreFileValue value;
  value.name = name;
  value.type = static_cast<std::uint32_t>(type);
  value.data.assign(static_cast<const std::uint8_t*>(data),
                    static_cast<const std::uint8_t*>(data) + size);
  applyValue(record->changes, value);
  return true;
}

void closeStoreKey(StoreKey key) {
  OpenStoreKey* record = recordOf(key);
  if (!record) return;
  if (record->writable) {
    // Merge into the file as it is now, so keys and values written meanwhile are kept.
    StoreHive hive = readHive(record->folder);
    StoreFileKey* target = common::findStoreKey(hive, record->path.c_str());
    if (!target) {
      hive.keys.push_back(StoreFileKey{record->path, {}});
      target = &hive.keys.back();
    }
    for (const StoreFileValue& change : record->changes) applyValue(target->values, change);
    writeHive(record->folder, hive);
  }
  delete record;
}

}  // namespace platform
