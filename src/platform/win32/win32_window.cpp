// Windows, the message queue, the cursor and the covers over other monitors on Win32 (the WGL
// contexts are in win32_gl_context.cpp). Native messages reach the portable window procedure as our message kinds with
// their WPARAM and LPARAM untouched: the Win32 layouts are the ones the kinds document.
#include <windows.h>
#include <windowsx.h>

#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {
namespace win32 {

// The backend's one record (win32_state.h).
Win32State win32State;

}  // namespace win32

namespace {

using win32::win32State;

struct KindOfMessage {
  unsigned kind;
  UINT message;
};
const KindOfMessage kKinds[] = {
    {kMsgQuit, WM_QUIT},           {kMsgActivate, WM_ACTIVATE},   {kMsgSysCommand, WM_SYSCOMMAND},
    {kMsgClose, WM_CLOSE},         {kMsgKeyDown, WM_KEYDOWN},     {kMsgKeyUp, WM_KEYUP},
    {kMsgSize, WM_SIZE},           {kMsgMouseMove, WM_MOUSEMOVE}, {kMsgDestroy, WM_DESTROY},
    {kMsgPaint, WM_PAINT},         {kMsgSysKeyDown, WM_SYSKEYDOWN}, {kMsgSysKeyUp, WM_SYSKEYUP},
};

unsigned kindOf(UINT message) {
  for (const KindOfMessage& k : kKinds)
    if (k.message == message) return k.kind;
  return kMsgNone;
}

// 0 for kMsgNone and unknown kinds: WM_NULL, which every procedure ignores.
UINT messageOf(unsigned kind) {
  for (const KindOfMessage& k : kKinds)
    if (k.kind == kind) return k.message;
  return WM_NULL;
}

HWND hwndOf(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle handleOf(HWND hwnd) { return reinterpret_cast<WindowHandle>(hwnd); }

// The one native procedure of every class we register: messages the portable procedures know
// go to the class's procedure, everything else to the system's default handling.
LRESULT CALLBACK nativeProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Monitors added, removed or moved while the show runs get covers where they are now.
  if (message == WM_DISPLAYCHANGE && hwnd == win32State.coveredShow)
    coverOtherMonitors(handleOf(hwnd));
  const unsigned kind = kindOf(message);
  if (kind != kMsgNone) {
    const auto atom = static_cast<ATOM>(GetClassLongPtrA(hwnd, GCW_ATOM));
    const auto found = win32State.procedures.find(atom);
    if (found != win32State.procedures.end())
      return found->second(handleOf(hwnd), kind, static_cast<std::uintptr_t>(wParam),
                           static_cast<std::intptr_t>(lParam));
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct Styles {
  DWORD style;
  DWORD exStyle;
};

// A full-screen popup is an application window of its own; a framed window and a preview child
// get the raised edge as well.
Styles stylesOf(WindowStyle style) {
  switch (style) {
    case WindowStyle::Popup:
    case WindowStyle::Saver: return {WS_POPUP, WS_EX_APPWINDOW};
    case WindowStyle::Overlapped: return {WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE};
    case WindowStyle::Child: return {WS_CHILD, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE};
  }
  return {WS_POPUP, WS_EX_APPWINDOW};
}

constexpr const char* kCoverClass = "VantorelCover";

// A cover is part of the show: the pointer over it counts as over the show's window (the move
// reaches the show in the show's client coordinates, where its exit rule measures), a click
// ends the show, and clicking it never takes the keyboard from the show.
LRESULT CALLBACK coverProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      if (win32State.coveredShow) {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(hwnd, win32State.coveredShow, &point, 1);
        SendMessageA(win32State.coveredShow, WM_MOUSEMOVE, wParam, MAKELPARAM(point.x, point.y));
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (win32State.coveredShow) PostMessageA(win32State.coveredShow, WM_CLOSE, 0, 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

BOOL CALLBACK coverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
  const RECT& r = info.rcMonitor;
  const HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, "", WS_POPUP,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!cover) return TRUE;
  win32State.covers.push_back(cover);
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  UpdateWindow(cover);
  return TRUE;
}

}  // namespace

void coverOtherMonitors(WindowHandle show) {
  uncoverOtherMonitors();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = coverProcedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kCoverClass;
  RegisterClassA(&wc);  // fails harmlessly when a show before this one registered it
  win32State.coveredShow = hwndOf(show);
  // Monitors as they are after the show's mode change, which may have moved them.
  EnumDisplayMonitors(nullptr, nullptr, coverMonitor, 0);
}

void uncoverOtherMonitors() {
  for (const HWND cover : win32State.covers) DestroyWindow(cover);
  win32State.covers.clear();
  win32State.coveredShow = nullptr;
}

bool registerWindowClass(const char* className, WindowProcedure procedure) {
  if (!className || !procedure) return false;
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = nativeProcedure;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  const ATOM atom = RegisterClassA(&wc);
  if (!atom) return false;
  win32State.procedures[atom] = procedure;
  return true;
}

bool unregisterWindowClass(const char* className) {
  if (!className) return false;
  WNDCLASSA wc = {};
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const auto atom = static_cast<ATOM>(GetClassInfoA(instance, className, &wc));
  if (!UnregisterClassA(className, instance)) return false;
  win32State.procedures.erase(atom);
  return true;
}

void adjustWindowRect(WindowStyle style, int& width, int& height) {
  const Styles styles = stylesOf(style);
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, styles.style, FALSE, styles.exStyle);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
}

WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width,
                          int height, WindowHandle parent) {
  const Styles styles = stylesOf(style);
  const HWND hwnd = CreateWindowExA(styles.exStyle, className, title,
                                    styles.style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width,
                                    height, hwndOf(parent), nullptr, GetModuleHandleA(nullptr),
                                    nullptr);
  WNDCLASSA wc = {};
  const auto atom = static_cast<ATOM>(GetClassInfoA(GetModuleHandleA(nullptr), className, &wc));
  if (hwnd && style == WindowStyle::Child && win32State.procedures.count(atom))
    win32State.children[hwnd] = win32State.procedures[atom];
  return handleOf(hwnd);
}

bool destroyWindow(WindowHandle window) {
  const HWND hwnd = hwndOf(window);
  if (win32State.goneChildren.erase(hwnd)) return true;
  win32State.children.erase(hwnd);
  return DestroyWindow(hwnd) != 0;
}

DeviceContext getDeviceContext(WindowHandle window) {
  return reinterpret_cast<DeviceContext>(GetDC(hwndOf(window)));
}

bool releaseDeviceContext(WindowHandle window, DeviceContext dc) {
  if (win32State.goneChildren.count(hwndOf(window))) return true;
  return ReleaseDC(hwndOf(window), reinterpret_cast<HDC>(dc)) == 1;
}

void showWindow(WindowHandle window) {
  const HWND hwnd = hwndOf(window);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
}

void setWindowTitle(WindowHandle window, const char* title) {
  SetWindowTextA(hwndOf(window), title);
}

bool reachesOtherWindows() { return true; }
WindowHandle desktopWindow() { return reinterpret_cast<WindowHandle>(GetDesktopWindow()); }

bool getClientSize(WindowHandle window, int& width, int& height) {
  RECT rc = {};
  if (!window || !IsWindow(hwndOf(window)) || !GetClientRect(hwndOf(window), &rc)) return false;
  width = rc.right - rc.left;
  height = rc.bottom - rc.top;
  return true;
}

HostWindowState hostWindowState(WindowHandle window) {
  // Every window can be drawn in on Windows; a handle that names none is all that can go wrong.
  return window && IsWindow(hwndOf(window)) ? HostWindowState::Drawable : HostWindowState::Gone;
}

bool peekMessage(Message& message) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    for (auto child = win32State.children.begin(); child != win32State.children.end(); ++child) {
      if (IsWindow(child->first)) continue;
      message = Message{};
      message.window = handleOf(child->first);
      message.kind = kMsgDestroy;
      win32State.goneChildren.insert(*child);
      win32State.children.erase(child);
      win32State.lastTakenValid = false;
      return true;
    }
    return false;
  }
  win32State.lastTaken = msg;
  win32State.lastTakenValid = true;
  message.window = handleOf(msg.hwnd);
  message.kind = kindOf(msg.message);
  message.wParam = static_cast<std::uintptr_t>(msg.wParam);
  message.lParam = static_cast<std::intptr_t>(msg.lParam);
  return true;
}

void dispatchMessage(const Message& message) {
  if (win32State.lastTakenValid && handleOf(win32State.lastTaken.hwnd) == message.window &&
      kindOf(win32State.lastTaken.message) == message.kind &&
      static_cast<std::uintptr_t>(win32State.lastTaken.wParam) == message.wParam &&
      static_cast<std::intptr_t>(win32State.lastTaken.lParam) == message.lParam) {
    win32State.lastTakenValid = false;
    TranslateMessage(&win32State.lastTaken);
    DispatchMessageA(&win32State.lastTaken);
    return;
  }
  const auto gone = win32State.goneChildren.find(hwndOf(message.window));
  if (gone != win32State.goneChildren.end()) {
    gone->second(message.window, message.kind, message.wParam, message.lParam);
    return;
  }
  // A message of our own making: straight to its window's procedure.
  const UINT native = messageOf(message.kind);
  if (message.window && native != WM_NULL)
    SendMessageA(hwndOf(message.window), native, static_cast<WPARAM>(message.wParam),
                 static_cast<LPARAM>(message.lParam));
}

std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned kind, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
  return static_cast<std::intptr_t>(DefWindowProcA(hwndOf(window), messageOf(kind),
                                                   static_cast<WPARAM>(wParam),
                                                   static_cast<LPARAM>(lParam)));
}

void postQuitMessage(int code) { PostQuitMessage(code); }

void showCursor(bool visible) {
  if (win32State.cursorHidden == !visible) return;
  win32State.cursorHidden = !visible;
  ShowCursor(visible ? TRUE : FALSE);
}

void holdOffScreenBlanking(bool) {
  // Windows asks the focused window first: the window procedure swallows SC_SCREENSAVE and
  // SC_MONITORPOWER, which is all it takes here.
}

}  // namespace platform
