// The loader of the GTK module (message boxes and dialogs on every POSIX display backend): the
// module is looked for beside the program only, checked whole, and loaded once.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/gtk_loader.h"
#include "platform/posix/termination_signals.h"

namespace platform::posix {
namespace {

// The module is loaded once and kept: GTK starts only once in a process.
const GtkModuleServices* loadedModule = nullptr;
bool moduleTried = false;
GtkModuleHost host = {kGtkModuleVersion, nullptr, nullptr, installTerminationHandlers,
                      terminationRequested};

// Reads exactly size bytes at offset; false when the file ends first.
bool readAt(int file, void* data, std::size_t size, off_t offset) {
  return pread(file, data, size, offset) == static_cast<ssize_t>(size);
}

// Whether a table of count entries of entrySize bytes at offset lies inside a file of fileSize
// bytes (computed without overflow).
bool insideFile(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize,
                std::uint64_t fileSize) {
  if (offset > fileSize) return false;
  return entrySize == 0 || count <= (fileSize - offset) / entrySize;
}

// Why the module at path can't be loaded whole, or null when it can. The loader maps the file's
// segments as they are: a segment that runs past the end of a cut-short file (an interrupted copy
// or install) reads as SIGBUS later, where no error can be given, so the file's own tables are
// checked against its size first: every program header's file range, and the section header
// table, which the linker writes last.
const char* whyNotWhole(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat status{};
  Elf64_Ehdr header{};
  bool whole = true;
  // What is not a 64-bit ELF file at all (missing, empty, too short for its header, another
  // kind of file) dlopen refuses safely, with a reason of its own.
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
      readAt(file, &header, sizeof header, 0) &&
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
      header.e_phentsize == sizeof(Elf64_Phdr)) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    whole = insideFile(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr), size) &&
            insideFile(header.e_shoff, header.e_shnum, header.e_shentsize, size);
    for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
      Elf64_Phdr segment{};
      whole = readAt(file, &segment, sizeof segment,
                     static_cast<off_t>(header.e_phoff + i * sizeof segment)) &&
              insideFile(segment.p_offset, 1, segment.p_filesz, size);
    }
  }
  close(file);
  return whole ? nullptr : "the file is cut short, as by an interrupted copy or install";
}

// The module sits beside the program, in the build tree and the install tree alike; it is
// looked for there only, never along the library search path. Loaded once and kept for the
// life of the process.
const GtkModuleServices* loadModule() {
  char path[4096];
  if (!moduleFileName(path, sizeof path)) {
    std::fprintf(stderr, "No message boxes or dialogs: the program's folder is unknown\n");
    return nullptr;
  }
  char* slash = std::strrchr(path, '/');
  const std::size_t folderLength = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
  if (folderLength + std::strlen(kGtkModuleFile) >= sizeof path) return nullptr;
  std::strcpy(path + folderLength, kGtkModuleFile);
  if (const char* why = whyNotWhole(path)) {
    std::fprintf(stderr, "No message boxes or dialogs: %s: %s\n", path, why);
    return nullptr;
  }
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "No message boxes or dialogs: %s\n", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<GtkModuleEntry>(dlsym(module, kGtkModuleEntry));
  const GtkModuleServices* services = entry ? entry(&host) : nullptr;
  if (!services || services->version != kGtkModuleVersion) {
    std::fprintf(stderr, "No message boxes or dialogs: %s is not this program's module\n",
                 kGtkModuleFile);
    dlclose(module);
    return nullptr;
  }
  return services;
}

}  // namespace

const GtkModuleServices* gtkModule(const char* displaySystem, void (*claimErrorHandlers)()) {
  if (!moduleTried) {
    moduleTried = true;
    host.displaySystem = displaySystem;
    host.claimErrorHandlers = claimErrorHandlers;
    loadedModule = loadModule();
  }
  return loadedModule;
}

}  // namespace platform::posix
