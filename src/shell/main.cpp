// Program entry: joins the arguments into the command line the saver's modes are chosen by.
#include <string>

#include "platform/platform.h"
#include "shell/saver_main.h"

int main(int argc, char** argv) {
  if (!platform::prepareProcess()) return 0;  // the platform has said why
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return saverMain(commandLine.c_str());
}
