/* Prints the number of monitors Wine's programs see (Windows' count of display monitors), so
   that a test can wait for Wine to have found every output of the X server. */
#include <windows.h>

#include <stdio.h>

int main(void) {
  printf("%d\n", GetSystemMetrics(SM_CMONITORS));
  return 0;
}
