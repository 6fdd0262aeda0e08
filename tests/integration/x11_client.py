"""A small X client of the tests' own, through ctypes and the system's libX11: a host window
for the preview, the window manager's close request, the cursor the user sees and the pixels a
window shows."""

import array
import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")

_display_p = ctypes.c_void_p
_window = ctypes.c_ulong


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _display_p), ("window", _window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class _Image(ctypes.Structure):
    # The leading members of Xlib's XImage, up to those read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_ErrorHandler
def _ignore_error(display, event):
    # A window may go away between two requests (the program under test ended): the request
    # then fails, and Xlib's default handler would end the whole test process.
    return 0


_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]
_x11.XSetErrorHandler(_ignore_error)

_x11.XOpenDisplay.restype = _display_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [_display_p]
_x11.XDefaultRootWindow.restype = _window
_x11.XDefaultRootWindow.argtypes = [_display_p]
_x11.XCreateSimpleWindow.restype = _window
_x11.XCreateSimpleWindow.argtypes = [_display_p, _window, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_ulong, ctypes.c_ulong]
_x11.XMapWindow.argtypes = [_display_p, _window]
_x11.XDestroyWindow.argtypes = [_display_p, _window]
_x11.XSync.argtypes = [_display_p, ctypes.c_int]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [_display_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [_display_p, _window, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(_Event)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetGeometry.restype = ctypes.c_int
_x11.XGetGeometry.argtypes = [_display_p, _window, ctypes.POINTER(_window),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
_x11.XGetImage.restype = ctypes.POINTER(_Image)
_x11.XGetImage.argtypes = [_display_p, _window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
_x11.XCreatePixmap.restype = ctypes.c_ulong
_x11.XCreatePixmap.argtypes = [_display_p, _window, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
_x11.XCreateWindow.restype = _window
_x11.XCreateWindow.argtypes = [_display_p, _window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_x11.XDefaultDepth.argtypes = [_display_p, ctypes.c_int]
_x11.XDefaultScreen.argtypes = [_display_p]
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [_display_p]
_xfixes.XFixesQueryExtension.argtypes = [_display_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]

_CLIENT_MESSAGE = 33
_INPUT_ONLY = 2
_Z_PIXMAP = 2


class Connection:
    """One connection to the display named like ":5"."""

    def __init__(self, display):
        self.handle = _x11.XOpenDisplay(display.encode())
        if not self.handle:
            raise RuntimeError(f"can't open display {display}")

    def close(self):
        if self.handle:
            _x11.XCloseDisplay(self.handle)
            self.handle = None

    def create_host_window(self, x, y, width, height, colour=0xFF0000):
        """A mapped top-level window filled with colour, as a preview's host would have."""
        window = _x11.XCreateSimpleWindow(self.handle, _x11.XDefaultRootWindow(self.handle),
                                          x, y, width, height, 0, 0, colour)
        _x11.XMapWindow(self.handle, window)
        _x11.XSync(self.handle, 0)
        return window

    def create_pixmap(self, width, height):
        depth = _x11.XDefaultDepth(self.handle, _x11.XDefaultScreen(self.handle))
        pixmap = _x11.XCreatePixmap(self.handle, _x11.XDefaultRootWindow(self.handle), width,
                                    height, depth)
        _x11.XSync(self.handle, 0)
        return pixmap

    def create_input_only_window(self, x, y, width, height):
        """A mapped window that takes input and shows nothing: nothing can be drawn in it."""
        window = _x11.XCreateWindow(self.handle, _x11.XDefaultRootWindow(self.handle), x, y,
                                    width, height, 0, 0, _INPUT_ONLY, None, 0, None)
        _x11.XMapWindow(self.handle, window)
        _x11.XSync(self.handle, 0)
        return window

    def destroy_window(self, window):
        _x11.XDestroyWindow(self.handle, window)
        _x11.XSync(self.handle, 0)

    def request_close(self, window):
        """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""
        event = _Event()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _x11.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _x11.XInternAtom(self.handle, b"WM_DELETE_WINDOW", 0)
        _x11.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))
        _x11.XSync(self.handle, 0)

    def cursor_visible(self):
        """True when the cursor shown at the pointer has any non-transparent pixel."""
        base, error = ctypes.c_int(), ctypes.c_int()
        if not _xfixes.XFixesQueryExtension(self.handle, ctypes.byref(base), ctypes.byref(error)):
            raise RuntimeError("no XFIXES extension")
        image = _xfixes.XFixesGetCursorImage(self.handle)
        if not image:
            raise RuntimeError("no cursor image")
        pixels = image.contents.pixels
        count = image.contents.width * image.contents.height
        visible = any((pixels[i] >> 24) & 0xFF for i in range(count))
        _x11.XFree(image)
        return visible

    def window_pixels(self, window):
        """The pixels a window shows now, as one number (0xRRGGBB) each, row by row; None when
        the window does not exist or is not viewable."""
        root, x, y = _window(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(self.handle, window, ctypes.byref(root), ctypes.byref(x),
                                 ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                 ctypes.byref(border), ctypes.byref(depth)):
            return None
        # Planes outside the mask come back as zero: no padding byte to mask off afterwards.
        image = _x11.XGetImage(self.handle, window, 0, 0, width.value, height.value, 0xFFFFFF,
                               _Z_PIXMAP)
        if not image:
            return None
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise RuntimeError(f"a {info.bits_per_pixel}-bit image; the tests use 24-bit "
                                   "screens")
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            pixels = array.array("I")
            pixels.frombytes(data)
            row = info.bytes_per_line // 4
            if row != info.width:
                pixels = array.array("I", b"".join(
                    pixels[r * row:r * row + info.width].tobytes() for r in range(info.height)))
            return pixels
        finally:
            _x11.XDestroyImage(image)
