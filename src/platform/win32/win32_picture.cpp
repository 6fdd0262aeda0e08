// Pictures on Win32: OLE decodes the file (BMP, JPEG, GIF) and draws it, scaled, into a 32-bit
// DIB section whose memory the caller reads.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include "platform/platform.h"

namespace platform {

struct Picture {
  IPicture* picture = nullptr;
  HDC memoryDc = nullptr;  // compatible with the screen: its resolution sizes the picture
  LONG width = 0, height = 0;  // HIMETRIC
};

struct Bitmap {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
};

namespace {

constexpr int kHimetricPerInch = 2540;

}  // namespace

Picture* loadPicture(const char* path) {
  if (!path) return nullptr;
  WCHAR wszPath[kPathCapacity + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wszPath, static_cast<int>(kPathCapacity)))
    return nullptr;
  IPicture* pPicture = nullptr;
  const HRESULT result = OleLoadPicturePath(wszPath, nullptr, 0, 0, IID_IPicture,
                                            reinterpret_cast<void**>(&pPicture));
  if (FAILED(result) || !pPicture) return nullptr;
  const HDC memoryDc = CreateCompatibleDC(nullptr);
  if (!memoryDc) {
    pPicture->Release();
    return nullptr;
  }
  auto* picture = new Picture;
  picture->picture = pPicture;
  picture->memoryDc = memoryDc;
  pPicture->get_Width(&picture->width);
  pPicture->get_Height(&picture->height);
  return picture;
}

void getPictureSize(const Picture* picture, int& width, int& height) {
  width = MulDiv(picture->width, GetDeviceCaps(picture->memoryDc, LOGPIXELSX), kHimetricPerInch);
  height = MulDiv(picture->height, GetDeviceCaps(picture->memoryDc, LOGPIXELSY), kHimetricPerInch);
}

void releasePicture(Picture* picture) {
  if (!picture) return;
  DeleteDC(picture->memoryDc);
  picture->picture->Release();
  delete picture;
}

Bitmap* createBitmap(int width, int height, unsigned char** bits) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;  // positive: rows bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  // With DIB_RGB_COLORS the colours come from bi, not from a device context's palette.
  const HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (!bitmap || !pBits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  if (bits) *bits = static_cast<unsigned char*>(pBits);
  auto* result = new Bitmap;
  result->bitmap = bitmap;
  result->width = width;
  result->height = height;
  return result;
}

void renderPicture(const Picture* picture, Bitmap* bitmap) {
  if (!picture || !bitmap) return;
  const HGDIOBJ previous = SelectObject(picture->memoryDc, bitmap->bitmap);
  // The source starts at the picture's top (HIMETRIC y points up) and runs down: upright.
  picture->picture->Render(picture->memoryDc, 0, 0, bitmap->width, bitmap->height, 0,
                           picture->height, picture->width, -picture->height, nullptr);
  // GDI may batch the drawing; the caller reads the pixel memory directly next.
  GdiFlush();
  SelectObject(picture->memoryDc, previous);
}

void deleteBitmap(Bitmap* bitmap) {
  if (!bitmap) return;
  DeleteObject(bitmap->bitmap);
  delete bitmap;
}

}  // namespace platform
