// A build-time tool, compiled for the build machine: writes the configuration dialog's template
// as a resource script, so that the Windows program's dialog resource and the template every
// other backend reads are one and the same. Usage: dialog-resource OUTPUT.rc
#include <cstdio>
#include <string>

#include "platform/dialog_template.h"
#include "resources/config_dialog.h"

namespace {

using platform::ControlKind;
using platform::DialogControl;

// A resource-script string literal: quotes doubled, line breaks as \n.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"') out += "\"\"";
    else if (*c == '\n') out += "\\n";
    else if (*c == '\\') out += "\\\\";
    else out += *c;
  }
  return out + "\"";
}

struct ControlClass {
  const char* windowClass;
  const char* style;
};

ControlClass classOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return {"Button", "BS_PUSHBUTTON"};
    case ControlKind::DefaultPushButton: return {"Button", "BS_DEFPUSHBUTTON"};
    case ControlKind::StaticRight: return {"Static", "SS_RIGHT"};
    case ControlKind::StaticLeft: return {"Static", "SS_LEFT"};
    case ControlKind::GroupBox: return {"Button", "BS_GROUPBOX"};
    case ControlKind::Edit: return {"Edit", "ES_AUTOHSCROLL | WS_BORDER"};
  }
  return {"Static", "SS_LEFT"};
}

void writeDialog(std::FILE* out, const platform::DialogTemplate& t) {
  std::fprintf(out, "%d DIALOGEX %d, %d, %d, %d\n", t.resourceId, t.x, t.y, t.width, t.height);
  std::fprintf(out, "STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU\n");
  std::fprintf(out, "CAPTION %s\n", quoted(t.caption).c_str());
  std::fprintf(out, "FONT %d, %s\n{\n", t.fontPoints, quoted(t.fontName).c_str());
  for (int i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    const ControlClass cls = classOf(c.kind);
    std::fprintf(out, "  CONTROL %s, %d, %s, WS_CHILD | WS_VISIBLE | %s%s%s, %d, %d, %d, %d\n",
                 quoted(c.text).c_str(), c.id, quoted(cls.windowClass).c_str(), cls.style,
                 c.tabStop ? " | WS_TABSTOP" : "", c.group ? " | WS_GROUP" : "", c.x, c.y,
                 c.width, c.height);
  }
  std::fprintf(out, "}\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.rc\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by dialog-resource from resources/config_dialog.cpp; do not edit.\n");
  std::fprintf(out, "#include <windows.h>\n\n");
  writeDialog(out, configDialogTemplate);
  return std::fclose(out) == 0 ? 0 : 1;
}
