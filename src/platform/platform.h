// The one boundary between the portable program and the operating system. Every service the
// saver needs of its platform is declared here; each backend defines all of it. Native handles
// never cross this header: windows, contexts and keys are opaque numbers. A backend whose window
// system hides other programs' windows from it, or can't switch display modes (the headless
// one; a compositor's client), still defines all of it: the declarations below say what such a
// backend answers, and the shell copes with those answers.
//
// Where each concern is defined. A backend names its files by concern (<backend>_window,
// _gl_context, _display_mode, _keys, _dialogs, _process, ...); null/null_platform.cpp holds every
// function in the order of this header and is the template for a new backend.
//
//   Windows, messages, the cursor, covers over other monitors (kMsg*, registerWindowClass ..
//   showCursor, holdOffScreenBlanking, coverOtherMonitors):
//       Linux x11/x11_window.cpp, wayland/wayland_window.cpp, with keys in x11/x11_keys.cpp,
//       wayland/wayland_keys.cpp and posix/keysym_keys.cpp
//       Windows win32/win32_window.cpp
//   GL contexts (openGlAvailable, choosePixelFormat .. swapBuffers):
//       x11/x11_gl_context.cpp, wayland/wayland_gl_context.cpp, win32/win32_gl_context.cpp
//   The display mode (changeDisplayMode, restoreDisplayMode):
//       x11/x11_display_mode.cpp, wayland/wayland_display_mode.cpp, win32/win32_display_mode.cpp
//   Message boxes and dialogs (messageBox .. decimalSeparator):
//       Linux posix/gtk_dialogs.cpp (the gtk/ module, loaded on first use by posix/gtk_loader.cpp)
//       and posix/number_format.cpp; Windows win32/win32_dialogs.cpp; the rule every box starts
//       with, and setMessageBoxesShown, common/message_box_rule.cpp
//   The settings store (openStoreKey .. storeNoticeText):
//       posix/settings_store.cpp (its file format: settings_store_format.cpp),
//       win32/win32_settings_store.cpp (the registry)
//   Pictures (loadPicture .. deleteBitmap):
//       posix/picture_stb.cpp (with its cache: picture_cache.cpp), win32/win32_pictures.cpp
//   Glyphs (rasterizeGlyphs): posix/glyphs_freetype.cpp, win32/win32_glyphs.cpp
//   Process and time (prepareProcess .. folderExists):
//       Linux posix/display_backends.cpp (prepareProcess, finishProcess) and
//       posix/process_time.cpp; Windows win32/win32_process.cpp
//
// On Linux windows, GL contexts and the display mode belong to a display backend, x11/ or
// wayland/ (their tables: x11_backend.cpp, wayland_backend.cpp), chosen once by prepareProcess
// (posix/display_backend.h); everything else is shared by every POSIX display backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Windows and messages

using WindowHandle = std::uintptr_t;   // 0 means "no window"
using DeviceContext = std::uintptr_t;  // 0 means "none"
using RenderContext = std::uintptr_t;  // 0 means "none"

// Message kinds as the window procedure expects them; wParam/lParam carry what the matching
// Windows messages carry (see each kind).
enum MessageKind : unsigned {
  kMsgNone = 0,
  kMsgQuit,        // wParam: the code given to postQuitMessage
  kMsgActivate,    // wParam high word: non-zero while the window is minimised
  kMsgSysCommand,  // wParam: the system command (kScScreenSave, kScMonitorPower, ...)
  kMsgClose,       // the window manager asks the window to close
  kMsgKeyDown,     // wParam: virtual-key code; auto-repeat sends it again while held
  kMsgKeyUp,       // wParam: virtual-key code
  kMsgSize,        // lParam: low 16 bits client width, next 16 bits client height
  // lParam: the pointer in the window's client coordinates, x in the low 16 bits and y in the
  // next 16, each signed (negative left of or above the window). Sent while the pointer moves
  // over the window (and over the show's covers, see coverOtherMonitors).
  kMsgMouseMove,
  kMsgDestroy,     // the window was destroyed, by us or from outside
  kMsgPaint,
  kMsgSysKeyDown,  // keys with Alt held, or F10
  kMsgSysKeyUp,
};

constexpr std::uintptr_t kScScreenSave = 0xF140;
constexpr std::uintptr_t kScMonitorPower = 0xF170;

// Virtual-key codes used by the saver (the numbering follows the Windows convention).
enum VirtualKey : unsigned {
  kVkControl = 0x11,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkNumpad3 = 0x63,
  // Letter keys are numbered by their capital letter.
  kVkA = 'A',
  kVkC = 'C',
  kVkF = 'F',
  kVkV = 'V',
  kVkW = 'W',
  kVkZ = 'Z',
};

struct Message {
  WindowHandle window = 0;
  unsigned kind = kMsgNone;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

using WindowProcedure = std::intptr_t (*)(WindowHandle window, unsigned kind,
                                          std::uintptr_t wParam, std::intptr_t lParam);

// Popup: the full-screen show's window, without a frame. Overlapped: a framed window of its
// own. Child: inside another program's window (the parent given to createWindow). Saver: above
// every other window on every output, one drawing shown on all of them (a screensaver of its
// own); where a backend can't do more, a Popup.
enum class WindowStyle { Popup, Overlapped, Child, Saver };

// Registers the procedure that receives the messages of windows of this class; false when the
// class is registered already (nothing changes then) or a name or procedure is missing.
bool registerWindowClass(const char* className, WindowProcedure procedure);
// Forgets the class; its windows must be destroyed first. False when it is not registered.
bool unregisterWindowClass(const char* className);

// While the full-screen show runs on the primary monitor (its window, show, at the top-left of
// the primary's changed mode), every other monitor shows black: the pointer moving over one
// reaches show as a kMsgMouseMove in show's client coordinates, a click there as a kMsgClose,
// and the keyboard focus stays with show. uncoverOtherMonitors takes the covers down (nothing
// when there are none). A backend that can't place windows on other monitors covers nothing,
// and neither does the X11 backend: its show fills the screen it switched.
void coverOtherMonitors(WindowHandle show);
void uncoverOtherMonitors();

// Grows a client rectangle (0, 0, width, height) by the frame the window system adds for the
// style; on return width and height are the outer size to create.
void adjustWindowRect(WindowStyle style, int& width, int& height);

// Creates a window of the class at (0, 0) with the given outer size; a child window goes
// inside parent and keeps filling it when the parent's size changes. Returns 0 on failure,
// also when parent names no window. X11 refuses an empty size; Windows makes such a window and
// widens a framed one to its smallest size.
WindowHandle createWindow(const char* className, const char* title, WindowStyle style, int width,
                          int height, WindowHandle parent);
// Destroys one of our windows; true also for a child its host already took down, false for a
// handle that names no window of ours.
bool destroyWindow(WindowHandle window);

// The drawing surface of one of our windows, for the pixel format and the GL context; 0 on
// failure. Each one taken is released with releaseDeviceContext before the window goes.
DeviceContext getDeviceContext(WindowHandle window);
// False when dc is not the window's.
bool releaseDeviceContext(WindowHandle window, DeviceContext dc);

// Shows the window, brings it to the front and gives it the keyboard focus.
void showWindow(WindowHandle window);
// Sets the title the window system shows for the window.
void setWindowTitle(WindowHandle window, const char* title);
// Whether this program can see other programs' windows and draw inside them (X11, Windows).
// Where it can't (Wayland, headless), desktopWindow is 0, hostWindowState says Gone for every
// handle, getClientSize knows only our windows, and createWindow makes no child window.
bool reachesOtherWindows();
// The desktop's own window (the root window on X11), which a host may ask us to draw in; 0
// where there is none we may draw in (no display, or a window system that hides it): a run
// asked to draw on the desktop then draws in a window of its own.
WindowHandle desktopWindow();
// The client size of any window on the display, ours or another program's; false (sizes left
// as they were) when the handle names no window. A backend that can't see other programs'
// windows answers false for every handle but its own windows'.
bool getClientSize(WindowHandle window, int& width, int& height);
// What another program's window is to us: one we can draw inside; gone (no window has that id
// any more, or never had: the window system can't tell the two apart); or something that exists
// but can't hold a drawing (an input-only window, a pixmap). A backend that can't see other
// programs' windows answers Gone for every handle (a host's run then ends as when its window
// went), and its createWindow makes no child in such a handle (a preview then fails to open).
enum class HostWindowState { Drawable, Gone, NotDrawable };
HostWindowState hostWindowState(WindowHandle window);

// Takes one message from the queue without waiting; false when the queue is empty, message then
// left as it was (the loop's exit code is the wParam of the last message it took).
bool peekMessage(Message& message);
// Hands a message to the procedure of its window's class; unhandled kinds need no call.
void dispatchMessage(const Message& message);
// What the window system does with a message the procedure does not handle.
std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned kind, std::uintptr_t wParam,
                                     std::intptr_t lParam);
// Asks the message loop to end: peekMessage then gives a kMsgQuit with code in its wParam.
// Requests not yet taken may arrive as one, with the last code (Windows keeps only that).
void postQuitMessage(int code);

// Shows or hides the cursor over our windows: a switch, not a count, so hiding twice and then
// showing once shows it, on every backend.
void showCursor(bool visible);

// While a window is up the display neither blanks nor powers down; released at exit. Where
// the compositor alone decides when to blank (Wayland: a saver must leave it free to), nothing.
void holdOffScreenBlanking(bool holdOff);

// ---------------------------------------------------------------------------------------------
// GL contexts on our windows

struct PixelFormatRequest {
  int colorBits = 32;
  int depthBits = 16;
  bool doubleBuffer = true;
};
// Returns a 1-based index of a format that meets the request, or 0 when there is none.
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request);
// Gives the surface the format choosePixelFormat returned, once per window; false on failure.
bool setPixelFormat(DeviceContext dc, int format);

// False when the display offers OpenGL to no window at all (an X server without GLX, a
// Windows display with no pixel format that supports OpenGL), whatever the window.
bool openGlAvailable();

// A GL context for a surface whose pixel format is set; 0 on failure.
RenderContext createRenderContext(DeviceContext dc);
// Makes rc current on this thread, false on failure; makeCurrent(0, 0) detaches the current
// context.
bool makeCurrent(DeviceContext dc, RenderContext rc);
// Deletes a context, which callers detach first (makeCurrent(0, 0)); false on failure.
bool deleteRenderContext(RenderContext rc);
// Shows the frame drawn into the back buffer; false when the surface can't present it.
bool swapBuffers(DeviceContext dc);

// ---------------------------------------------------------------------------------------------
// The display mode

// Switches the display to width x height at bits per pixel. False when the display can't
// offer that mode; nothing is changed then. True without a change when the display shows that
// size already. A backend that can't switch modes answers only that: true when the size is
// already shown, false otherwise (always false without a display, and where displayModesFixed
// says the show fills the screen at its own size anyway), and never changes anything.
bool changeDisplayMode(int width, int height, int bits);
// Returns the display to the mode it had before the first successful change; nothing when no
// change was made (always so where modes can't be switched).
void restoreDisplayMode();
// True where no program can change the display's mode but a full-screen window fills its
// output at the output's own size (Wayland): the show then runs full screen at that size
// without asking. changeDisplayMode is false there.
bool displayModesFixed();

// ---------------------------------------------------------------------------------------------
// Message boxes: a modal box on the display when there is one; the text always goes to
// standard error too. Without a display a Yes/No question answers No.

using DialogHandle = std::uintptr_t;  // a running dialog (see runModalDialog)
enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxIcon { Exclamation, Stop, Information };
enum class MessageBoxResult { Ok, Yes, No };
// Shows the text and waits for the answer: Ok from an Ok box, Yes or No from a question.
MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon);
// The same box over a running dialog, as that dialog's own: the dialog takes no input until the
// box is answered, and is the active window again after it.
MessageBoxResult dialogMessageBox(DialogHandle dialog, const char* text, const char* caption,
                                  MessageBoxButtons buttons, MessageBoxIcon icon);
// Whether a person may be asked: when not (inside a screensaver host, where the screen may be
// locked and nobody can answer), no box is shown, the text goes to standard error only, and a
// question answers No. Told once by the entry, before anything can show a box; shown by default.
void setMessageBoxesShown(bool shown);

// ---------------------------------------------------------------------------------------------
// Modal dialogs built from a template (see dialog_template.h)

struct DialogTemplate;

enum DialogMessage : unsigned {
  kDlgInit = 1,  // the dialog is about to show; return true to give the focus to the first tab stop
  kDlgCommand,   // wParam low word: the id of the control (kIdOk, kIdCancel, ...)
};
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

using DialogProcedure = std::intptr_t (*)(DialogHandle dialog, unsigned message,
                                          std::uintptr_t wParam, std::intptr_t lParam);

// Runs the dialog until its procedure calls endDialog; returns that result, or -1 when the
// dialog could not be shown. An owner window (another program's, 0 for none) is disabled while
// the dialog runs and keeps it above itself; a handle that names no window counts as none.
// Only Windows hands one over (the settings page's): the X11 backend ignores it, and so does
// any backend that can't see other programs' windows (the dialog runs as without an owner).
std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                             WindowHandle owner = 0);
// Ends the dialog from its procedure: runModalDialog returns result.
void endDialog(DialogHandle dialog, std::intptr_t result);
// Writes value into the field as an unsigned decimal number.
void setDialogItemInt(DialogHandle dialog, int id, unsigned value);
// The field read as an unsigned decimal number; 0 (and ok false) when it does not hold one.
unsigned getDialogItemInt(DialogHandle dialog, int id, bool* ok);
// Replaces the field's text.
void setDialogItemText(DialogHandle dialog, int id, const char* text);
// Copies at most capacity - 1 characters and a terminating zero; returns the length copied.
int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity);
// The character the user's number format puts between a number's whole and fractional parts
// ('.' or ','): what a user types in a field. '.' when the format's is not a single character.
char decimalSeparator();

// ---------------------------------------------------------------------------------------------
// The per-user settings store: keys of typed values, like a registry hive of the user's own.

using StoreKey = std::uintptr_t;  // 0 means "none"
enum class StoreValueType : std::uint32_t { Dword = 4 };

// Opens an existing key for reading; 0 when it does not exist or can't be read.
StoreKey openStoreKey(const char* keyPath);
// Opens the key for writing, creating it (and the folders it needs) when missing; 0 on failure.
StoreKey createStoreKey(const char* keyPath);
// Copies the value into data when it exists and fits capacity; its size goes to size. False
// when the value is missing or does not fit.
bool queryStoreValue(StoreKey key, const char* name, void* data, std::uint32_t capacity,
                     std::uint32_t* size);
// Sets the value in a key opened with createStoreKey; closeStoreKey saves it at the latest.
// False on failure.
bool setStoreValue(StoreKey key, const char* name, StoreValueType type, const void* data,
                   std::uint32_t size);
// Closes the key; a key opened for writing is saved atomically here, changing only the values
// set through it. False when that save failed and nothing was saved; closing a key opened for
// reading always succeeds.
bool closeStoreKey(StoreKey key);
// Why the last createStoreKey or closeStoreKey that failed did so, in one sentence for the user.
const char* storeErrorText();
// What the user must know about the last save closeStoreKey made, in one sentence (a damaged
// settings file kept aside under another name); empty when there is nothing to tell.
const char* storeNoticeText();

// ---------------------------------------------------------------------------------------------
// Pictures (BMP, JPEG, GIF) and the 32-bit bitmaps they are drawn into

struct Picture;
struct Bitmap;

// Decodes a local picture file; null when it can't be opened or decoded. The path may separate
// its folders with '\\' as well as '/', and mix the two: the saver joins its folder and a
// picture's name with a backslash on every system.
Picture* loadPicture(const char* path);
// The picture's size in pixels at the screen's logical resolution.
void getPictureSize(const Picture* picture, int& width, int& height);
// Frees a picture loadPicture gave; null is allowed.
void releasePicture(Picture* picture);
// A bottom-up buffer of width x height pixels, 4 bytes each in the order blue, green, red,
// unused; null on failure. bits receives the pixel memory, owned by the bitmap.
Bitmap* createBitmap(int width, int height, unsigned char** bits);
// Draws the picture upright over the whole bitmap, scaled to its size; the bits are complete on
// return.
void renderPicture(const Picture* picture, Bitmap* bitmap);
// Frees the bitmap and its pixel memory; null is allowed.
void deleteBitmap(Bitmap* bitmap);

// ---------------------------------------------------------------------------------------------
// Bitmap glyphs for the overlay font

struct GlyphBitmap {
  int width = 0;   // pixels
  int height = 0;  // rows
  float xOrigin = 0, yOrigin = 0;  // as glBitmap's xorig/yorig
  float advance = 0;               // raster advance in pixels
  // Rows bottom-up, each padded to a whole number of bytes, most significant bit first:
  // the layout glBitmap reads with an unpack alignment of 1.
  std::vector<std::uint8_t> bits;
};
// Rasterises characters first..first+count-1 of the named face at a character height in
// pixels. False when no face can be found; out then stays empty. May be called on a thread other
// than the main one (one call at a time), while the main thread makes windows and GL contexts:
// the overlay font's glyphs are rasterised so during the start.
bool rasterizeGlyphs(const char* face, bool bold, int charHeight, int first, int count,
                     std::vector<GlyphBitmap>& out);

// ---------------------------------------------------------------------------------------------
// Process and time

// The platform's own preparation of the process, first thing in main, before any other call.
// False when the program can't run here at all (no display to open); the reason is then on
// standard error, and the program ends with exit code 0 as after any other start-up failure.
// On Linux it chooses the display system: a run that draws in another program's window or on
// the desktop (drawsInForeignWindow, as inside an X11 screensaver host) runs on X11; any other
// on Wayland when $WAYLAND_DISPLAY names a compositor, else on X11; $VANTOREL_DISPLAY set to
// x11 or wayland forces either.
bool prepareProcess(bool drawsInForeignWindow);
// Has the windows this process opens from now on sized and drawn in the display's real pixels
// on every monitor, whatever scale the user gave it: the system neither stretches them nor
// hands out sizes in its scaled units. Called before the first window by runs whose windows are
// top-level ones of their own (the show's, the dialog's); a window drawn inside another
// program's (the preview's) is left to scale as its host does. Only Windows scales windows: the
// other backends do nothing.
void drawInRealPixels();
// The platform's end of the process, last thing in main, after the teardown. A run that a
// termination signal ended (POSIX: SIGTERM, SIGINT, SIGHUP) ends here by that signal, so that
// whoever sent it sees the death it asked for; otherwise it returns, and main returns its code.
void finishProcess();

// Milliseconds since an arbitrary start; wraps after 2^32.
std::uint32_t tickCount();
// Sleeps this thread for about that many milliseconds (the system's timer may add to them).
void sleepMilliseconds(std::uint32_t milliseconds);
// The longest path the saver keeps, terminating zero included (as on Windows).
constexpr std::size_t kPathCapacity = 260;
// The full path of the running program, with its terminating zero; false when it does not fit
// capacity (nothing usable is in path then).
bool moduleFileName(char* path, std::size_t capacity);
// True when path names a folder that exists and can be looked into.
bool folderExists(const char* path);

}  // namespace platform
