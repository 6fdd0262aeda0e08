// The Wayland backend under the contract, inside a private headless sway (run_in_sway.py starts
// it and this program on it), with the settings store in a scratch folder. Keys and the pointer
// come from the tests' virtual keyboard and pointer (vantorel-wayland-input, a child of this
// program); the pointer is placed and windows are found through sway's own commands, and what
// the screen shows is read with grim, as the integration tests do.
#include <GL/gl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "backend.h"
#include "platform/wayland/wayland_state.h"

namespace contract {

const BackendTraits kBackend = {"wayland", true, true, true, true, true, 1, true, true, true,
                                false, false, true};

namespace {

using Clock = std::chrono::steady_clock;

// What a shell command printed on standard output.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// The input client, started on first use: one line per command, answered "ok" once the
// compositor has it.
class InputClient {
 public:
  bool send(const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!start()) return false;
    const std::string line = command + "\n";
    if (write(toClient_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return false;
    return readLine() == "ok";
  }

 private:
  bool start() {
    if (pid_ > 0) return true;
    char path[4096] = {};
    if (!platform::moduleFileName(path, sizeof path)) return false;
    std::string client = path;
    client = client.substr(0, client.rfind('/') + 1) + "vantorel-wayland-input";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(client.c_str(), client.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toClient_ = in[1];
    fromClient_ = out[0];
    return pid_ > 0 && readLine() == "ready";
  }

  std::string readLine() {
    std::string line;
    char c = 0;
    while (read(fromClient_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  std::mutex mutex_;
  pid_t pid_ = -1;
  int toClient_ = -1, fromClient_ = -1;
};

InputClient input;

// Lets the backend read what the compositor has sent (the keyboard's focus among it) without
// taking any message from the queue.
void readCompositor() {
  wl_display* d = platform::wayland::display();
  if (d) wl_display_roundtrip(d);
}

// Waits until the window has the keyboard: keys sent before are lost.
bool waitForFocus(platform::WindowHandle window) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    readCompositor();
    if (platform::wayland::windowOf(platform::wayland::waylandState.keyboardSurface) == window)
      return true;
    usleep(20000);
  }
  return false;
}

// The rectangle of the first window titled exactly title, in layout coordinates, from sway's
// tree; false when none is up.
bool windowRect(const std::string& title, int& x, int& y, int& width, int& height) {
  const std::string found = outputOf(
      "swaymsg -t get_tree | python3 -c 'import json, sys\n"
      "def walk(n):\n"
      "    if n.get(\"name\") == sys.argv[1] and n.get(\"pid\"):\n"
      "        r = n[\"rect\"]; print(r[\"x\"], r[\"y\"], r[\"width\"], r[\"height\"]); sys.exit()\n"
      "    for c in n.get(\"nodes\", []) + n.get(\"floating_nodes\", []): walk(c)\n"
      "walk(json.load(sys.stdin))' '" + title + "'");
  return std::sscanf(found.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4;
}

}  // namespace

bool prepareBackend(const std::string& scratchFolder) {
  setenv("XDG_CONFIG_HOME", scratchFolder.c_str(), 1);
  setenv("VANTOREL_DISPLAY", "wayland", 1);
  signal(SIGPIPE, SIG_IGN);
  return std::getenv("WAYLAND_DISPLAY") && platform::prepareProcess(false) &&
         platform::wayland::display() != nullptr;
}

bool pressKey(platform::WindowHandle window, const char* xKeyName, bool down, Held held) {
  if (!waitForFocus(window)) return false;
  const char* modifier = held == Held::Alt ? "Alt_L" : held == Held::Shift ? "Shift_L" : nullptr;
  const char* state = down ? "down" : "up";
  // The modifier goes down before the key and up after it.
  if (modifier && down && !input.send(std::string("key ") + modifier + " down")) return false;
  if (!input.send(std::string("key ") + xKeyName + " " + state)) return false;
  if (modifier && !down && !input.send(std::string("key ") + modifier + " up")) return false;
  return true;
}

// sway places a floating window a few pixels off the rectangle its tree reports, so the test
// side can't aim the pointer at a window's own pixels (the integration tests move it by
// distances instead, as the mouse-exit rule measures them): those rows are skipped here.
bool movePointer(platform::WindowHandle, int, int) { return false; }
bool cursorShownOver(platform::WindowHandle) { return false; }

// GTK's boxes take Return as their first (default) button, Yes or OK, and Escape as No. The key
// goes to the box once sway shows it focused; it is sent again until the box goes.
std::thread answerBox(const char* caption, platform::MessageBoxResult answer) {
  const std::string title = caption;
  const char* key = answer == platform::MessageBoxResult::No ? "Escape" : "Return";
  return answerUntilGone([title, key] {
    int x = 0, y = 0, width = 0, height = 0;
    if (!windowRect(title, x, y, width, height)) return false;
    outputOf("swaymsg '[title=\"^" + title + "$\"] focus' >/dev/null");
    input.send(std::string("tap ") + key);
    return true;
  });
}

}  // namespace contract
