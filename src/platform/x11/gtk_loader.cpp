// Message boxes and dialogs on X11: the text of every box goes to standard error, and the box
// itself is shown by the GTK module, loaded the first time one is needed.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gtk/gtk_module.h"
#include "platform/posix/termination_signals.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_state.h"

namespace platform {
namespace x11 {
namespace {

const GtkModuleHost kHost = {kGtkModuleVersion, claimErrorHandlers,
                             posix::installTerminationHandlers, posix::terminationRequested};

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
  const GtkModuleServices* services = entry ? entry(&kHost) : nullptr;
  if (!services || services->version != kGtkModuleVersion) {
    std::fprintf(stderr, "No message boxes or dialogs: %s is not this program's module\n",
                 kGtkModuleFile);
    dlclose(module);
    return nullptr;
  }
  return services;
}

}  // namespace

const GtkModuleServices* gtkModule() {
  if (!x11State.gtkTried) {
    x11State.gtkTried = true;
    x11State.gtk = loadModule();
  }
  return x11State.gtk;
}

bool ensureGtk() {
  const GtkModuleServices* gtk = gtkModule();
  return gtk && gtk->ensureGtk();
}

}  // namespace x11

void setMessageBoxesShown(bool shown) { x11::x11State.boxesShown = shown; }

// Blocks until the user answers. Without a display, inside a screensaver host, or once the
// program has been asked to end by a signal, nobody can answer: the box is not shown (nor GTK
// loaded for it) and a question answers No. The text goes to standard error first, so a run
// whose box nobody sees is never silent.
MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon) {
  if (!text) text = "";
  if (!caption) caption = "";
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  const MessageBoxResult unanswered =
      buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
  if (!x11::x11State.boxesShown || posix::terminationRequested()) return unanswered;
  const GtkModuleServices* gtk = x11::gtkModule();
  return gtk ? gtk->messageBox(text, caption, buttons, icon) : unanswered;
}

// GTK's boxes are modal to the whole program: the dialog takes no input while one is up.
MessageBoxResult dialogMessageBox(DialogHandle, const char* text, const char* caption,
                                  MessageBoxButtons buttons, MessageBoxIcon icon) {
  return messageBox(text, caption, buttons, icon);
}

std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                             WindowHandle) {
  const GtkModuleServices* gtk = x11::gtkModule();
  return gtk ? gtk->runModalDialog(dialogTemplate, procedure) : -1;
}

// A handle can only come from a running dialog, so the module is loaded whenever one exists.
void endDialog(DialogHandle dialog, std::intptr_t result) {
  if (const GtkModuleServices* gtk = x11::gtkModule()) gtk->endDialog(dialog, result);
}

void setDialogItemText(DialogHandle dialog, int id, const char* text) {
  if (const GtkModuleServices* gtk = x11::gtkModule()) gtk->setDialogItemText(dialog, id, text);
}

int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity) {
  if (text && capacity > 0) text[0] = '\0';
  const GtkModuleServices* gtk = x11::gtkModule();
  return gtk ? gtk->getDialogItemText(dialog, id, text, capacity) : 0;
}

void setDialogItemInt(DialogHandle dialog, int id, unsigned value) {
  setDialogItemText(dialog, id, std::to_string(value).c_str());
}

// Only an unsigned decimal number that fits 32 bits, with blanks around it at most, counts.
unsigned getDialogItemInt(DialogHandle dialog, int id, bool* ok) {
  if (ok) *ok = false;
  char text[256];
  getDialogItemText(dialog, id, text, sizeof text);
  const char* c = text;
  while (*c == ' ' || *c == '\t') ++c;
  unsigned long long value = 0;
  int digits = 0;
  for (; *c >= '0' && *c <= '9'; ++c, ++digits) {
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  while (*c == ' ' || *c == '\t') ++c;
  if (digits == 0 || *c != '\0') return 0;
  if (ok) *ok = true;
  return static_cast<unsigned>(value);
}

}  // namespace platform
