// Pictures on Win32: OLE decodes the file (BMP, JPEG, GIF) and draws it, scaled, into a 32-bit
// DIB section whose memory the caller reads.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstring>

#include "platform/common/gif_first_frame.h"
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
// A GIF larger than this is handed to OLE whole, as any other picture.
constexpr LONGLONG kMaxGifBytes = 1LL << 28;

// OLE decodes every frame of an animated GIF and keeps them all (under Wine a 1000-frame GIF
// cost 200 MB), though it draws only the first. For a local GIF with more after its first
// image, OLE is handed the file up to that image and a trailer instead; null when the file is
// no such GIF or OLE refuses the shortened one, so the caller loads the file as usual.
IPicture* loadGifFirstImage(const char* path) {
  if (std::strstr(path, "http://")) return nullptr;
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size = {};
  char magic[4] = {};
  DWORD got = 0;
  HGLOBAL memory = nullptr;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
      size.QuadPart > 0 && size.QuadPart <= kMaxGifBytes &&
      ReadFile(file, magic, sizeof magic, &got, nullptr) && got == sizeof magic &&
      std::memcmp(magic, "GIF8", 4) == 0 && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0)
    memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart) + 1);
  std::size_t length = 0;
  if (memory) {
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    const DWORD wanted = static_cast<DWORD>(size.QuadPart);
    if (bytes && ReadFile(file, bytes, wanted, &got, nullptr) && got == wanted) {
      length = common::gifFirstImageLength(bytes, got);
      // Only the trailer after the first image: nothing to spare.
      if (length + 1 >= got) length = 0;
      if (length) bytes[length] = 0x3B;
    }
    if (bytes) GlobalUnlock(memory);
  }
  CloseHandle(file);
  if (!length) {
    if (memory) GlobalFree(memory);
    return nullptr;
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {  // the stream owns the memory
    GlobalFree(memory);
    return nullptr;
  }
  IPicture* pPicture = nullptr;
  const HRESULT result = OleLoadPicture(stream, static_cast<LONG>(length + 1), FALSE, IID_IPicture,
                                        reinterpret_cast<void**>(&pPicture));
  stream->Release();
  return SUCCEEDED(result) ? pPicture : nullptr;
}

}  // namespace

Picture* loadPicture(const char* path) {
  if (!path) return nullptr;
  WCHAR wszPath[kPathCapacity + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wszPath, static_cast<int>(kPathCapacity)))
    return nullptr;
  IPicture* pPicture = loadGifFirstImage(path);
  if (!pPicture) {
    const HRESULT result = OleLoadPicturePath(wszPath, nullptr, 0, 0, IID_IPicture,
                                              reinterpret_cast<void**>(&pPicture));
    if (FAILED(result) || !pPicture) return nullptr;
  }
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
