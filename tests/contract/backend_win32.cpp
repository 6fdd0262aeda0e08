// The Win32 backend under the contract, run under Wine on a private Xvfb. Keys are typed through
// the system's input queue (SendInput) into the focused window, so the system itself decides
// between key and system-key messages. Message boxes are answered by clicking their buttons.
#include <windows.h>
#include <GL/gl.h>

#include <chrono>
#include <cstring>
#include <string>

#include "backend.h"

namespace contract {

const BackendTraits kBackend = {"win32", true, true, true, false, false, 16, true, true, true, true,
                                true, false};

bool prepareBackend(const std::string&) {
  // The store is the user's registry hive; the window system is the one Wine connects to.
  return GetDesktopWindow() != nullptr;
}

namespace {

struct KeyName {
  const char* xName;
  WORD virtualKey;
};
// The keys the contract presses, by their X keysym names.
const KeyName kKeys[] = {
    {"Escape", VK_ESCAPE}, {"Up", VK_UP},       {"Down", VK_DOWN},   {"Left", VK_LEFT},
    {"Right", VK_RIGHT},   {"space", VK_SPACE}, {"Control_L", VK_LCONTROL}, {"F10", VK_F10},
};

WORD virtualKeyOf(const char* xKeyName) {
  for (const KeyName& key : kKeys)
    if (std::strcmp(key.xName, xKeyName) == 0) return key.virtualKey;
  // A lower-case letter's key is numbered by its capital.
  if (std::strlen(xKeyName) == 1 && xKeyName[0] >= 'a' && xKeyName[0] <= 'z')
    return static_cast<WORD>(xKeyName[0] - 'a' + 'A');
  return 0;
}

INPUT keyInput(WORD virtualKey, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}

}  // namespace

bool pressKey(platform::WindowHandle window, const char* xKeyName, bool down, Held held) {
  const WORD virtualKey = virtualKeyOf(xKeyName);
  const HWND hwnd = reinterpret_cast<HWND>(window);
  if (!virtualKey || GetForegroundWindow() != hwnd) return false;
  const WORD modifier = held == Held::Alt ? VK_MENU : held == Held::Shift ? VK_SHIFT : 0;
  // The modifier goes down before the key and comes up after it, as a person's fingers do.
  INPUT inputs[2];
  UINT count = 0;
  if (modifier && down) inputs[count++] = keyInput(modifier, true);
  inputs[count++] = keyInput(virtualKey, down);
  if (modifier && !down) inputs[count++] = keyInput(modifier, false);
  return SendInput(count, inputs, sizeof(INPUT)) == count;
}

// Windows shows or hides the cursor for the whole thread's input, wherever the pointer is.
bool cursorShownOver(platform::WindowHandle) {
  CURSORINFO info = {};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

}  // namespace contract

namespace contract {

bool movePointer(platform::WindowHandle window, int x, int y) {
  POINT point = {x, y};
  return ClientToScreen(reinterpret_cast<HWND>(window), &point) && SetCursorPos(point.x, point.y);
}

// A click on the box's button of the answer, repeated until the box has gone (a click that
// comes while the box is still starting can be lost).
std::thread answerBox(const char* caption, platform::MessageBoxResult answer) {
  const std::string title = caption;
  const int button = answer == platform::MessageBoxResult::Yes  ? IDYES
                     : answer == platform::MessageBoxResult::No ? IDNO
                                                                : IDOK;
  return answerUntilGone([title, button] {
    const HWND box = FindWindowA("#32770", title.c_str());
    if (!box) return false;
    if (const HWND control = GetDlgItem(box, button)) PostMessageA(control, BM_CLICK, 0, 0);
    return true;
  });
}

}  // namespace contract
