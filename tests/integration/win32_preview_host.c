/* A stand-in for the Screen Saver settings page under Wine: a top-level window whose client
   area hosts a preview. Prints the window's handle in decimal on its first line of output, then
   runs until the window is closed. Usage: win32-preview-host X Y CLIENT_WIDTH CLIENT_HEIGHT */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static LRESULT CALLBACK hostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_ERASEBKGND) {
    /* Red, so that a screenshot shows any part of the client area the preview leaves bare. */
    RECT rect;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    GetClientRect(hwnd, &rect);
    FillRect((HDC)wParam, &rect, red);
    DeleteObject(red);
    return 1;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s X Y CLIENT_WIDTH CLIENT_HEIGHT\n", argv[0]);
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]);
  RECT rect = {0, 0, atoi(argv[3]), atoi(argv[4])};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&rect, style, FALSE, 0);

  WNDCLASSA wc = {0};
  wc.lpfnWndProc = hostProcedure;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.lpszClassName = "PreviewHost";
  if (!RegisterClassA(&wc)) return 1;
  HWND host = CreateWindowExA(0, "PreviewHost", "Preview Host", style, x, y,
                              rect.right - rect.left, rect.bottom - rect.top, NULL, NULL,
                              wc.hInstance, NULL);
  if (!host) return 1;
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  printf("%lu\n", (unsigned long)(ULONG_PTR)host);
  fflush(stdout);

  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
