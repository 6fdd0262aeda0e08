// Placeholders for X11 services still being written. Each section goes away when its real
// implementation lands in a file of its own.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

// --- message boxes (standard error only for now)
MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
}

// --- dialogs
std::intptr_t runModalDialog(const DialogTemplate&, DialogProcedure) { return -1; }
void endDialog(DialogHandle, std::intptr_t) {}
void setDialogItemInt(DialogHandle, int, unsigned) {}
unsigned getDialogItemInt(DialogHandle, int, bool* ok) {
  if (ok) *ok = false;
  return 0;
}
void setDialogItemText(DialogHandle, int, const char*) {}
int getDialogItemText(DialogHandle, int, char* text, int capacity) {
  if (capacity > 0) text[0] = '\0';
  return 0;
}

// --- settings store
StoreKey openStoreKey(const char*) { return 0; }
StoreKey createStoreKey(const char*) { return 0; }
bool queryStoreValue(StoreKey, const char*, void*, std::uint32_t, std::uint32_t*) { return false; }
bool setStoreValue(StoreKey, const char*, StoreValueType, const void*, std::uint32_t) { return false; }
void closeStoreKey(StoreKey) {}

// --- glyphs
bool rasterizeGlyphs(const char*, bool, int, int, int, std::vector<GlyphBitmap>&) { return false; }

}  // namespace platform
