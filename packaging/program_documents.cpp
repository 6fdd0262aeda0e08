// Writes what the Linux package says of each program: the xscreensaver daemon's settings form
// (xscreensaver/vantorel-plain.xml, ...) and the manual page (man/vantorel-plain.6, ...), into the
// folder it is given. Both come from the host options' table, so they offer and explain exactly
// the words the programs take. Built and run with the project.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "shell/host_options.h"

namespace {

// What differs between the two programs' forms. The opening comment's lines were wrapped by
// hand, so each program keeps its own.
struct Program {
  const char* name;
  const char* label;
  const char* comment;
  const char* drawing;  // the description's last sentence: what this build draws
  const char* summary;  // the manual page's one line after the name
};
const Program kPrograms[] = {
    {"vantorel-plain", "Vantorel",
     "<!-- The xscreensaver settings form for vantorel-plain. The settings program draws sliders "
     "without\n"
     "     their values and rounds spin buttons to whole numbers, so each value is a choice that\n"
     "     names its number. The choice without an argument is the one the program starts from. "
     "-->",
     "This build draws flat-coloured blocks, the planes' routes drawn on the ground.",
     "a city simulated with rigid-body physics and hovering planes, flat-coloured"},
    {"vantorel-textured", "Vantorel (textured)",
     "<!-- The xscreensaver settings form for vantorel-textured. The settings program draws "
     "sliders\n"
     "     without their values and rounds spin buttons to whole numbers, so each value is a "
     "choice\n"
     "     that names its number. The choice without an argument is the one the program starts "
     "from. -->",
     "This build draws textured ground, blocks, crates and planes.",
     "a city simulated with rigid-body physics and hovering planes, textured"},
};

const char* const kDescription =
    "A small city simulated with rigid-body physics: tower blocks, crates, sheds and eleven\n"
    "hovering planes, each flown by an autopilot that plans routes around the blocks; the\n"
    "camera follows the lead plane through the streets.\n";

// Text as an XML attribute's value.
std::string attribute(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The form lists the fixed command first, then the choices, then the boxes, each control in
// the table's order and after a blank line.
std::string form(const Program& program) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += std::string(program.comment) + "\n";
  xml += "<screensaver name=\"" + attribute(program.name) + "\" _label=\"" +
         attribute(program.label) + "\">\n";
  auto text = [&](const HostOption& option, const char* t) {
    return attribute(hostOptionText(option, t, program.name));
  };
  for (FormControl control : {FormControl::Command, FormControl::Select, FormControl::Box}) {
    for (const HostOption& option : hostOptions()) {
      if (option.form.control != control) continue;
      const std::string word = std::string("--") + option.name;
      xml += "\n";
      switch (control) {
        case FormControl::Command:
          xml += "  <command arg=\"" + word + "\"/>\n";
          break;
        case FormControl::Select:
          xml += "  <select id=\"" + text(option, option.form.id) + "\">\n";
          for (const FormChoice& choice : option.form.choices) {
            xml += "    <option id=\"" + text(option, choice.id) + "\" _label=\"" +
                   text(option, choice.label) + "\"";
            if (choice.value) xml += " arg-set=\"" + attribute(word + " " + choice.value) + "\"";
            xml += "/>\n";
          }
          xml += "  </select>\n";
          break;
        case FormControl::Box:
          xml += "  <boolean id=\"" + text(option, option.form.id) + "\" _label=\"" +
                 text(option, option.form.label) + "\" arg-unset=\"" + word + "\"/>\n";
          break;
        case FormControl::None:
          break;
      }
    }
  }
  xml += "\n  <_description>\n";
  xml += std::string(kDescription) + program.drawing + "\n";
  xml += "  </_description>\n</screensaver>\n";
  return xml;
}

// Text as roff draws it literally: backslashes and hyphens escaped, and a line that starts
// with a control character kept from being read as a request.
std::string roff(const std::string& text) {
  std::string escaped;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) escaped += "\\&";
    switch (c) {
      case '\\': escaped += "\\e"; break;
      case '-': escaped += "\\-"; break;
      default: escaped += c;
    }
    lineStart = c == '\n';
  }
  return escaped;
}

// The manual page: what the program is, how each host starts it, every word of the table with
// its help, the keys, and where it keeps what it keeps.
std::string manualPage(const Program& program) {
  const std::string name = program.name;
  std::string page = ".TH " + roff(name) + " 6 \"\" \"Vantorel " VANTOREL_VERSION
                     "\" \"Screensavers\"\n"
                     ".nh\n";  // option words and variable names stay whole
  page += ".SH NAME\n" + roff(name) + " \\- " + roff(program.summary) + "\n";
  page += ".SH SYNOPSIS\n.B " + roff(name) + "\n" + roff(hostSynopsis(false)) + "\n.br\n.B " +
          roff(name) + "\n/s | /p ID | /c\n";
  page += ".SH DESCRIPTION\n" + roff(std::string(kDescription) + program.drawing) + "\n";
  page += ".PP\n" + roff(
      "Under a screensaver host, where nobody can press a key, every plane flies by autopilot "
      "from the first frame and the cameras take turns, unless the options below say otherwise. "
      "The xscreensaver daemon runs it with --root in its window (run "
      "vantorel-add-to-xscreensaver once to add both programs to your list); XSecureLock with "
      "XSECURELOCK_SAVER naming it; on a Wayland compositor with layer shell, an idle daemon "
      "such as swayidle runs it with --saver (\"" + name + " --saver &\").") + "\n";
  page += ".PP\n" + roff(
      "The words of Windows screensavers work too: /s shows the city full-screen at the stored "
      "screen size (on X11 asking first whether to use a window where the screen can't switch "
      "to it; on Wayland at the output's own size), /c opens the settings dialog, which stores "
      "the settings the other runs start from, and /p ID draws the preview in the X window ID "
      "(decimal). Without words, and without XSCREENSAVER_WINDOW, the settings dialog opens.") +
          "\n";
  page += ".SH OPTIONS\n";
  for (const HostOption& option : hostOptions()) {
    for (const HelpLine& line : option.help) {
      std::string text = hostOptionText(option, line.text, program.name);
      for (char& c : text)
        if (c == '\n') c = ' ';
      page += ".TP\n.B " + roff(hostOptionWord(option, line.value)) + "\n" + roff(text) + "\n";
    }
  }
  page += ".TP\n.B \\-\\-help\n" + roff("print the words above and end") + "\n";
  page += ".SH KEYS\n" + roff(std::string(kWindowKeysHelp) +
      "Escape ends it; under --saver any key, a click or moving the mouse ends it.") + "\n";
  page += ".SH ENVIRONMENT\n"
          ".TP\n.B XSCREENSAVER_WINDOW\n" + roff("the host's window that --root draws in") +
          "\n.TP\n.B WAYLAND_DISPLAY\n" +
          roff("set, and the run names no X window: the program talks to the Wayland "
               "compositor, otherwise to the X server of DISPLAY") +
          "\n.TP\n.B VANTOREL_DISPLAY\n" + roff("wayland or x11 forces either") + "\n";
  page += ".SH FILES\n"
          ".TP\n.I ~/.config/vantorel/settings.ini\n" +
          roff("the settings stored by the dialog (under $XDG_CONFIG_HOME when that is set)") +
          "\n.TP\n.I ~/.cache/vantorel/pictures\n" +
          roff("decoded pictures of the textured build, kept so later starts need not decode "
               "them again; used only while the folder is the user's own and no one else may "
               "write to it, and may be deleted at any time") + "\n";
  page += ".SH EXIT STATUS\n" + roff(
      "27 when Escape ends the show or a window of its own (the Escape key's code); 0 when the "
      "dialog closes, the host's window goes away, or --saver ends on a key, a click or the "
      "mouse; 2 for a word it does not understand, with a usage line on standard error. Ended "
      "by SIGTERM, SIGINT or SIGHUP, it dies of that signal after putting the display back.") +
          "\n";
  page += ".SH SEE ALSO\n.BR xscreensaver (1),\n.BR xscreensaver\\-settings (1),\n"
          ".BR xsecurelock (1),\n.BR swayidle (1)\n";
  return page;
}

// Writes text to folder/sub/file (making sub); false when it could not.
bool writeFile(const std::string& folder, const char* sub, const std::string& file,
               const std::string& text) {
  const std::string into = folder + "/" + sub;
  mkdir(into.c_str(), 0755);
  std::ofstream out(into + "/" + file, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "could not write %s/%s\n", into.c_str(), file.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: %s FOLDER (writes each program's settings form and manual page into "
                 "FOLDER/xscreensaver and FOLDER/man)\n",
                 argv[0]);
    return 2;
  }
  for (const Program& program : kPrograms) {
    if (!writeFile(argv[1], "xscreensaver", std::string(program.name) + ".xml", form(program)) ||
        !writeFile(argv[1], "man", std::string(program.name) + ".6", manualPage(program)))
      return 1;
  }
  return 0;
}
