/* Draws a program's icon as the screensaver list and Explorer take it from the file (its first
   icon group, at the size asked for) over a grey background, and writes the picture as a binary
   PPM. Exit code 1 when the file has no icon. Usage: win32-icon PROGRAM SIZE OUTPUT.ppm */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s PROGRAM SIZE OUTPUT.ppm\n", argv[0]);
    return 2;
  }
  const int size = atoi(argv[2]);
  HICON icon = NULL;
  if (PrivateExtractIconsA(argv[1], 0, size, size, &icon, NULL, 1, 0) != 1 || !icon) {
    fprintf(stderr, "%s has no icon\n", argv[1]);
    return 1;
  }
  BITMAPINFO info = {0};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size; /* top row first */
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (!dc || !bitmap) return 1;
  SelectObject(dc, bitmap);
  DWORD* pixels = (DWORD*)bits;
  for (int i = 0; i < size * size; ++i) pixels[i] = 0xB0B0B0;
  if (!DrawIconEx(dc, 0, 0, icon, size, size, 0, NULL, DI_NORMAL)) return 1;
  GdiFlush();
  FILE* out = fopen(argv[3], "wb");
  if (!out) return 1;
  fprintf(out, "P6\n%d %d\n255\n", size, size);
  for (int i = 0; i < size * size; ++i) {
    const unsigned char rgb[3] = {(unsigned char)(pixels[i] >> 16), (unsigned char)(pixels[i] >> 8),
                                  (unsigned char)pixels[i]};
    fwrite(rgb, 1, 3, out);
  }
  fclose(out);
  DestroyIcon(icon);
  return 0;
}
