// The rule every backend's message box starts with (see message_box_rule.h).
#include "platform/common/message_box_rule.h"

#include <cstdio>

namespace platform {
namespace {

bool boxesShown = true;  // off inside a screensaver host, where nobody may be asked

}  // namespace

void setMessageBoxesShown(bool shown) { boxesShown = shown; }

namespace common {

bool announceMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  return boxesShown;
}

MessageBoxResult unansweredResult(MessageBoxButtons buttons) {
  return buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
}

}  // namespace common
}  // namespace platform
