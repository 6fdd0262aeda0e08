// What every backend's message box does before anything is shown: the text goes to standard
// error, so that a run whose box nobody sees is never silent, and a box is shown only where a
// person may be asked (setMessageBoxesShown). Private to src/platform.
#pragma once

#include "platform/platform.h"

namespace platform::common {

// Writes "caption: text" to standard error at once (null reads as empty) and returns whether
// the box may be shown; when not, the box answers unansweredResult.
bool announceMessageBox(const char* text, const char* caption);

// The answer of a box nobody answered: No for a question, Ok otherwise.
MessageBoxResult unansweredResult(MessageBoxButtons buttons);

}  // namespace platform::common
