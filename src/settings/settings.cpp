// The six stored settings: loaded from the per-user store under "Software\ScreenSaverVantorel"
// at the start of the show and when the configuration dialog opens, written when it is confirmed.
#include "settings/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/config_dialog.h"

Settings settings;

const char* const kSettingsKey = "Software\\ScreenSaverVantorel";

namespace {

// The two real settings are stored as integers with five decimal places.
constexpr double kRealScale = 100000.0;
constexpr int kFieldCapacity = 256;

// The stored values in the order they are read and written; exactly one of integer and real
// is set.
struct StoredSetting {
  const char* name;
  int fieldId;
  std::int32_t* integer;
  float* real;
};
const StoredSetting kStoredSettings[] = {
    {"bitsPP", kIdBitsPP, &settings.bitsPP, nullptr},
    {"screenWidth", kIdScreenWidth, &settings.screenWidth, nullptr},
    {"screenHeight", kIdScreenHeight, &settings.screenHeight, nullptr},
    {"dFps", kIdDesiredFps, &settings.dFps, nullptr},
    {"sGravity", kIdGravity, nullptr, &settings.sGravity},
    {"boxMass", kIdBoxMass, nullptr, &settings.boxMass},
};

// The setting times 100000, formed from the single-precision value and truncated toward zero.
// A product beyond the 32-bit range can't be kept faithfully; it is held at the nearer end of
// the range (NaN gives 0) rather than left to an undefined conversion.
std::int32_t scaledReal(float value) {
  const double product = static_cast<double>(value) * kRealScale;
  if (std::isnan(product)) return 0;
  if (product >= 2147483647.0) return 2147483647;
  if (product <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(product);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text read as a decimal number the way atof reads it: leading white space, a sign,
// digits with an optional point, an optional exponent; the number ends at the first character
// that does not fit, and text that does not start with one gives 0. Infinities, NaN and
// hexadecimal forms are not numbers here.
double parseLeadingReal(const char* text) {
  const char* c = text;
  while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
  const char* start = c;
  if (*c == '+' || *c == '-') ++c;
  int digits = 0;
  for (; isDigit(*c); ++c) ++digits;
  if (*c == '.')
    for (++c; isDigit(*c); ++c) ++digits;
  if (digits == 0) return 0.0;
  if (*c == 'e' || *c == 'E') {
    const char* exponent = c + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (isDigit(*exponent)) {
      c = exponent;
      while (isDigit(*c)) ++c;
    }
  }
  // strtod sees only the part checked above, so it can't read a form this function refuses.
  const std::string number(start, static_cast<std::size_t>(c - start));
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

void loadSettings() {
  const platform::StoreKey key = platform::openStoreKey(kSettingsKey);
  if (!key) return;
  for (const StoredSetting& setting : kStoredSettings) {
    // A value shorter than four bytes fills only the low bytes of a zeroed destination.
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    if (!platform::queryStoreValue(key, setting.name, bytes, sizeof bytes, &size)) continue;
    std::int32_t stored = 0;
    std::memcpy(&stored, bytes, sizeof stored);
    if (setting.integer) *setting.integer = stored;
    else *setting.real = static_cast<float>(stored / kRealScale);
  }
  platform::closeStoreKey(key);
}

bool saveSettings(platform::DialogHandle dialog) {
  char text[kFieldCapacity];
  for (const StoredSetting& setting : kStoredSettings) {
    if (setting.integer) {
      *setting.integer =
          static_cast<std::int32_t>(platform::getDialogItemInt(dialog, setting.fieldId, nullptr));
    } else {
      text[0] = '\0';
      platform::getDialogItemText(dialog, setting.fieldId, text, kFieldCapacity);
      *setting.real = static_cast<float>(parseLeadingReal(text));
    }
  }
  const platform::StoreKey key = platform::createStoreKey(kSettingsKey);
  bool saved = key != 0;
  if (key) {
    for (const StoredSetting& setting : kStoredSettings) {
      const std::int32_t stored = setting.integer ? *setting.integer : scaledReal(*setting.real);
      platform::setStoreValue(key, setting.name, platform::StoreValueType::Dword, &stored,
                              sizeof stored);
    }
    saved = platform::closeStoreKey(key);
  }
  if (!saved) {
    // The user pressed OK believing the values kept: say that they were not, and why.
    const std::string text =
        std::string("The Settings Were Not Saved.\n") + platform::storeErrorText();
    platform::messageBox(text.c_str(), "ERROR", platform::MessageBoxButtons::Ok,
                         platform::MessageBoxIcon::Exclamation);
  } else if (*platform::storeNoticeText()) {
    // The dialog showed only what could be read of a damaged store: the user must learn
    // where the rest of it was kept.
    platform::messageBox(platform::storeNoticeText(), "Settings",
                         platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Information);
  }
  return saved;
}

std::intptr_t configDialogProcedure(platform::DialogHandle dialog, unsigned message,
                                    std::uintptr_t wParam, std::intptr_t) {
  if (message == platform::kDlgInit) {
    loadSettings();
    char text[64];
    for (const StoredSetting& setting : kStoredSettings) {
      if (setting.integer) {
        platform::setDialogItemInt(dialog, setting.fieldId,
                                   static_cast<unsigned>(*setting.integer));
      } else {
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(*setting.real));
        platform::setDialogItemText(dialog, setting.fieldId, text);
      }
    }
    return 1;  // the focus goes to the first tab stop, the OK button
  }
  if (message != platform::kDlgCommand) return 0;
  switch (wParam & 0xFFFF) {
    case platform::kIdOk:
      // The fields stay readable after endDialog until this procedure returns.
      platform::endDialog(dialog, 0);
      saveSettings(dialog);
      platform::postQuitMessage(0);
      return 0;
    case platform::kIdCancel:
      platform::endDialog(dialog, 0);
      platform::postQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}
