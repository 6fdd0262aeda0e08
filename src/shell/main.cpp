// Program entry: the arguments and the X11 host's window variable become the launch value.
#include <cstdlib>

#include "platform/platform.h"
#include "shell/launch.h"
#include "shell/saver_main.h"

int main(int argc, char** argv) {
  const Launch launchValue = parseArguments(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  // Usage and help are answered without the display; every other mode needs it, and without
  // one the platform has said why.
  const bool answersAtOnce =
      launchValue.mode == SaverMode::Usage || launchValue.mode == SaverMode::Help;
  // Only an X11 screensaver host's run draws in a window that is not its own; a preview's
  // handle names a window of the system it was started on.
  const bool drawsInForeignWindow = launchValue.mode == SaverMode::Host &&
                                    (launchValue.hostWindow != 0 || launchValue.drawsOnDesktop);
  const int code = answersAtOnce || platform::prepareProcess(drawsInForeignWindow)
                       ? saverMain(launchValue)
                       : 0;
  // A run that a termination signal ended ends by that signal, now that it is torn down.
  platform::finishProcess();
  return code;
}
