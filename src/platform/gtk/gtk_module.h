// The POSIX backends' message boxes and dialogs live in a GTK module of their own, loaded the
// first time one is shown: a show that never asks anything never pays for loading GTK. This
// is the whole interface between the two halves. Private to src/platform (posix/ and the
// module).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Raised whenever either table changes, so a program never drives a module of another build.
constexpr int kGtkModuleVersion = 2;

// What the module needs of the backend that loaded it. Each side checks the other's version
// before it reads anything more of the other's table.
struct GtkModuleHost {
  int version;
  // The display system the program runs on ("x11" or "wayland"): GTK shows its windows there.
  const char* displaySystem;
  void (*claimErrorHandlers)();
  void (*installTerminationHandlers)();
  bool (*terminationRequested)();
};

// What the module offers; each entry behaves as the platform function of the same name.
struct GtkModuleServices {
  int version;
  bool (*ensureGtk)();
  platform::MessageBoxResult (*messageBox)(const char* text, const char* caption,
                                           platform::MessageBoxButtons buttons,
                                           platform::MessageBoxIcon icon);
  std::intptr_t (*runModalDialog)(const platform::DialogTemplate& dialogTemplate,
                                  platform::DialogProcedure procedure);
  void (*endDialog)(platform::DialogHandle dialog, std::intptr_t result);
  void (*setDialogItemText)(platform::DialogHandle dialog, int id, const char* text);
  int (*getDialogItemText)(platform::DialogHandle dialog, int id, char* text, int capacity);
};

// The module's file name, and the one symbol it exports: it keeps the host table for later
// calls and hands back its own.
constexpr const char* kGtkModuleFile = "vantorel-gtk.so";
constexpr const char* kGtkModuleEntry = "vantorelGtkModule";
using GtkModuleEntry = const GtkModuleServices* (*)(const GtkModuleHost* host);
