/* Checks that every label of a running dialog shows whole: each static control's text is drawn
   as the control draws it (its alignment, word breaks, the dialog's font) into a picture wider
   and taller than the control, and any ink that falls outside the control's own box, where the
   control would cut it off, is reported. Prints one line per label; the exit code is the number
   of labels cut (2 for bad use, 100 when the dialog is not found).
   Usage: win32-labels DIALOG_CAPTION FONT_FACE FONT_POINTS */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static const char* fontFace;
static int fontPoints;
static int cut;

static BOOL CALLBACK checkLabel(HWND control, LPARAM unused) {
  (void)unused;
  char className[16] = {0}, text[256] = {0};
  GetClassNameA(control, className, sizeof className);
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  const int kind = (int)(style & SS_TYPEMASK);
  if (lstrcmpiA(className, "Static") != 0 || kind > SS_RIGHT) return TRUE; /* text kinds only */
  const int length = GetWindowTextA(control, text, sizeof text);
  if (length <= 0) return TRUE;
  RECT box;
  GetClientRect(control, &box);
  const int margin = 16, width = box.right + 2 * margin, height = box.bottom + 2 * margin;

  BITMAPINFO info = {0};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  SelectObject(dc, bitmap);
  HDC screen = GetDC(NULL);
  HFONT font = CreateFontA(-MulDiv(fontPoints, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0,
                           FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, fontFace);
  ReleaseDC(NULL, screen);
  SelectObject(dc, font);
  DWORD* pixels = (DWORD*)bits;
  for (int i = 0; i < width * height; ++i) pixels[i] = 0xFFFFFF;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  RECT where = {margin, margin, margin + box.right, margin + box.bottom};
  const UINT align = kind == SS_RIGHT ? DT_RIGHT : kind == SS_CENTER ? DT_CENTER : DT_LEFT;
  DrawTextA(dc, text, length, &where, align | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
  GdiFlush();
  int outside = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF &&
          (x < where.left || x >= where.right || y < where.top || y >= where.bottom))
        ++outside;
  for (char* c = text; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = '|';
  printf("%s \"%s\": %d pixels of ink outside its %ld x %ld box\n", outside ? "CUT" : "whole", text,
         outside, box.right, box.bottom);
  cut += outside > 0;
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s DIALOG_CAPTION FONT_FACE FONT_POINTS\n", argv[0]);
    return 2;
  }
  fontFace = argv[2];
  fontPoints = atoi(argv[3]);
  HWND dialog = FindWindowA(NULL, argv[1]);
  if (!dialog) {
    fprintf(stderr, "no window titled %s\n", argv[1]);
    return 100;
  }
  EnumChildWindows(dialog, checkLabel, 0);
  return cut;
}
