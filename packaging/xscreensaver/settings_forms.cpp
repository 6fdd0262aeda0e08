// Writes the xscreensaver daemon's settings form of each program, vantorel-plain.xml and
// vantorel-textured.xml, into the folder it is given: the controls come from the host options'
// table, so the forms offer exactly the words the programs take. Built and run with the project.
#include <cstdio>
#include <fstream>
#include <string>

#include "shell/host_options.h"

namespace {

// What differs between the two programs' forms. The opening comment's lines were wrapped by
// hand, so each program keeps its own.
struct Program {
  const char* name;
  const char* label;
  const char* comment;
  const char* drawing;  // the description's last sentence: what this build draws
};
const Program kPrograms[] = {
    {"vantorel-plain", "Vantorel",
     "<!-- The xscreensaver settings form for vantorel-plain. The settings program draws sliders "
     "without\n"
     "     their values and rounds spin buttons to whole numbers, so each value is a choice that\n"
     "     names its number. The choice without an argument is the one the program starts from. "
     "-->",
     "This build draws flat-coloured blocks, the planes' routes drawn on the ground."},
    {"vantorel-textured", "Vantorel (textured)",
     "<!-- The xscreensaver settings form for vantorel-textured. The settings program draws "
     "sliders\n"
     "     without their values and rounds spin buttons to whole numbers, so each value is a "
     "choice\n"
     "     that names its number. The choice without an argument is the one the program starts "
     "from. -->",
     "This build draws textured ground, blocks, crates and planes."},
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER (writes each program's settings form into it)\n",
                 argv[0]);
    return 2;
  }
  for (const Program& program : kPrograms) {
    const std::string path = std::string(argv[1]) + "/" + program.name + ".xml";
    std::ofstream file(path, std::ios::binary);
    file << form(program);
    file.close();
    if (!file) {
      std::fprintf(stderr, "%s: could not write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
