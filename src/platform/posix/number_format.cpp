// The user's number format on POSIX systems, read from the environment's locale (LC_ALL,
// LC_NUMERIC, LANG) without switching the process to it: the program's own formatting and
// parsing of numbers stay in the "C" locale.
#include <langinfo.h>
#include <locale.h>

#include "platform/platform.h"

namespace platform {

char decimalSeparator() {
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';  // a locale that is not installed
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator = radix && radix[0] && !radix[1] ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace platform
