// Program entry: the arguments and the X11 host's window variable become the launch value.
#include <cstdlib>

#include "platform/platform.h"
#include "shell/launch.h"
#include "shell/saver_main.h"

int main(int argc, char** argv) {
  if (!platform::prepareProcess()) return 0;  // the platform has said why
  return saverMain(parseArguments(argc, argv, std::getenv("XSCREENSAVER_WINDOW")));
}
