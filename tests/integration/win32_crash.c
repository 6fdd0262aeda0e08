/* Crashes a running Windows program under Wine from outside, as a fault of its own would: a
   thread started in it at an address that is not code raises an access violation there, which
   no handler of the program catches. The program is found by its window's class: a show's
   title changes as it runs. Usage: win32-crash WINDOW_CLASS */
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW_CLASS\n", argv[0]);
    return 2;
  }
  HWND window = FindWindowA(argv[1], NULL);
  DWORD id = 0;
  if (!window || !GetWindowThreadProcessId(window, &id)) {
    fprintf(stderr, "no window of class %s\n", argv[1]);
    return 1;
  }
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
  if (!process) return 1;
  HANDLE thread = CreateRemoteThread(process, NULL, 0, (LPTHREAD_START_ROUTINE)(ULONG_PTR)16,
                                     NULL, 0, NULL);
  if (!thread) return 1;
  CloseHandle(thread);
  CloseHandle(process);
  return 0;
}
