// The headless backend: no display, no windows and no pictures, but real time, a real message
// queue for quit requests, and a settings store held in memory. The core tests and benchmarks
// link it. Every platform function is here, in platform.h's order under its headings: a new
// backend starts from a copy of this file.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/common/message_box_rule.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Calls that would need a display either do nothing or return their failure value, so callers run
// their failure paths. What does work rests on three containers shared by the whole file: quit
// requests go through the queue, window class names through the set, and settings through the
// store. No lock guards them, so the functions using them must be called from one thread at a
// time. A settings handle comes from openStoreKey or createStoreKey and is then passed to the
// query and set calls.
std::deque<Message> queue;
std::set<std::string> classes;

// Values are raw bytes under their names; the type given to setStoreValue is not kept, so a reader
// has to know it.
struct MemoryKey {
  std::map<std::string, std::string> values;
};
// Store handles are addresses of the mapped MemoryKey objects. A std::map never moves its elements
// on insertion and nothing here erases one, so a handle stays valid while further keys are
// created.
std::map<std::string, MemoryKey> store;

}  // namespace

// ---- Windows and messages: no window can be made here, but quit requests queue up.

bool registerWindowClass(const char* className, WindowProcedure procedure) {
  return className && procedure && classes.insert(className).second;
}
bool unregisterWindowClass(const char* className) {
  return className && classes.erase(className) == 1;
}
void coverOtherMonitors(WindowHandle) {}
void uncoverOtherMonitors() {}
void adjustWindowRect(WindowStyle, int&, int&) {}
WindowHandle createWindow(const char*, const char*, WindowStyle, int, int, WindowHandle) { return 0; }
bool destroyWindow(WindowHandle) { return false; }
DeviceContext getDeviceContext(WindowHandle) { return 0; }
bool releaseDeviceContext(WindowHandle, DeviceContext) { return false; }
void showWindow(WindowHandle) {}
void setWindowTitle(WindowHandle, const char*) {}
bool reachesOtherWindows() { return false; }
WindowHandle desktopWindow() { return 0; }
bool getClientSize(WindowHandle, int&, int&) { return false; }
HostWindowState hostWindowState(WindowHandle) { return HostWindowState::Gone; }

bool peekMessage(Message& message) {
  if (queue.empty()) return false;
  // Written only once a message is known to exist, so an empty queue leaves the caller's last
  // message intact.
  message = queue.front();
  queue.pop_front();
  return true;
}
void dispatchMessage(const Message&) {}
std::intptr_t defaultWindowProcedure(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) { return 0; }
void postQuitMessage(int code) {
  Message quit;
  quit.kind = kMsgQuit;
  // A negative code survives the trip: -1 becomes the largest uintptr_t, and casting that back to
  // int gives -1.
  quit.wParam = static_cast<std::uintptr_t>(code);
  queue.push_back(quit);
}

void showCursor(bool) {}
void holdOffScreenBlanking(bool) {}

// ---- GL contexts: no OpenGL without a display.

int choosePixelFormat(DeviceContext, const PixelFormatRequest&) { return 0; }
bool setPixelFormat(DeviceContext, int) { return false; }
bool openGlAvailable() { return false; }
RenderContext createRenderContext(DeviceContext) { return 0; }
bool makeCurrent(DeviceContext, RenderContext) { return false; }
bool deleteRenderContext(RenderContext) { return false; }
bool swapBuffers(DeviceContext) { return false; }

// ---- The display mode: none to change.

bool changeDisplayMode(int, int, int) { return false; }
void restoreDisplayMode() {}
bool displayModesFixed() { return false; }

// ---- Message boxes and dialogs: the text on standard error, nobody to answer.

MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon) {
  common::announceMessageBox(text, caption);
  return common::unansweredResult(buttons);  // no box is ever shown here
}

MessageBoxResult dialogMessageBox(DialogHandle, const char* text, const char* caption,
                                  MessageBoxButtons buttons, MessageBoxIcon icon) {
  return messageBox(text, caption, buttons, icon);
}

std::intptr_t runModalDialog(const DialogTemplate&, DialogProcedure, WindowHandle) {
  return -1;
}
void endDialog(DialogHandle, std::intptr_t) {}
void setDialogItemInt(DialogHandle, int, unsigned) {}
unsigned getDialogItemInt(DialogHandle, int, bool* ok) {
  if (ok) *ok = false;
  return 0;
}
void setDialogItemText(DialogHandle, int, const char*) {}
int getDialogItemText(DialogHandle, int, char* text, int capacity) {
  // With a capacity of 0 text is not touched.
  if (capacity > 0) text[0] = '\0';
  return 0;
}
char decimalSeparator() { return '.'; }

// ---- The settings store: held in memory for the life of the process.

StoreKey openStoreKey(const char* keyPath) {
  auto found = store.find(keyPath);
  // Looking up with find keeps a missing key missing; the operator[] in createStoreKey adds it
  // empty, or returns the existing one with its values.
  return found == store.end() ? 0 : reinterpret_cast<StoreKey>(&found->second);
}
StoreKey createStoreKey(const char* keyPath) { return reinterpret_cast<StoreKey>(&store[keyPath]); }
bool queryStoreValue(StoreKey key, const char* name, void* data, std::uint32_t capacity,
                     std::uint32_t* size) {
  // The key is dereferenced unchecked, so callers must rule out 0 from openStoreKey first.
  auto* k = reinterpret_cast<MemoryKey*>(key);
  auto found = k->values.find(name);
  if (found == k->values.end()) return false;
  // Set before the capacity test, so a caller whose buffer is too small learns the size: a 4-byte
  // value read with capacity 2 gives size 4, false, and data unchanged.
  if (size) *size = static_cast<std::uint32_t>(found->second.size());
  if (found->second.size() > capacity) return false;
  std::memcpy(data, found->second.data(), found->second.size());
  return true;
}
bool setStoreValue(StoreKey key, const char* name, StoreValueType, const void* data,
                   std::uint32_t size) {
  // The explicit length keeps zero bytes inside the value, which a copy as a C string would cut
  // short; an earlier value is replaced whole.
  reinterpret_cast<MemoryKey*>(key)->values[name].assign(static_cast<const char*>(data), size);
  return true;
}
// setStoreValue has already written into the store, so there is nothing left to save.
bool closeStoreKey(StoreKey) { return true; }
const char* storeErrorText() { return ""; }
const char* storeNoticeText() { return ""; }

// ---- Pictures and glyphs: none decoded, none rasterised.

Picture* loadPicture(const char*) { return nullptr; }
void getPictureSize(const Picture*, int& width, int& height) { width = height = 0; }
void releasePicture(Picture*) {}
Bitmap* createBitmap(int, int, unsigned char**) { return nullptr; }
void renderPicture(const Picture*, Bitmap*) {}
void deleteBitmap(Bitmap*) {}

bool rasterizeGlyphs(const char*, bool, int, int, int, std::vector<GlyphBitmap>&) { return false; }

// ---- Process and time: real time and sleep.

std::uint32_t tickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void sleepMilliseconds(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
bool prepareProcess(bool) { return true; }
void drawInRealPixels() {}
void finishProcess() {}
bool moduleFileName(char* path, std::size_t capacity) {
  if (capacity == 0) return false;
  std::snprintf(path, capacity, "./vantorel");
  return true;
}

bool folderExists(const char*) { return false; }

}  // namespace platform
