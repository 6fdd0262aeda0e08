/* Prints how a window of another program is scaled: 2 when the program draws it in the
   monitor's real pixels (per-monitor DPI aware), 1 when in the main monitor's (system aware), 0
   when the system scales it (unaware; Wine 8 says -1), and "none" when there is no such window.
   The window is the first top-level one whose title starts with TITLE. Usage: win32-dpi TITLE */
#include <windows.h>

#include <stdio.h>
#include <string.h>

struct search {
  const char* title;
  HWND found;
};

static BOOL CALLBACK matchTitle(HWND window, LPARAM data) {
  struct search* search = (struct search*)data;
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  if (strncmp(text, search->title, strlen(search->title)) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s TITLE\n", argv[0]);
    return 2;
  }
  struct search search = {argv[1], NULL};
  EnumWindows(matchTitle, (LPARAM)&search);
  const HWND window = search.found;
  if (!window) {
    printf("none\n");
    return 0;
  }
  printf("%d\n", (int)GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)));
  return 0;
}
