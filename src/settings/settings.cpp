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

// The stored values in the order they are read and written, with the field that shows each
// (named as the dialog labels it); exactly one of integer and real is set. An integer field
// must hold a whole number from 1 to highest: no show can use a size or a frame rate of 0, nor
// ask for a pixel of more bits than 64 (four 16-bit channels).
struct StoredSetting {
  const char* name;
  int fieldId;
  const char* label;
  std::int32_t Settings::*integer;
  std::int32_t highest;
  float Settings::*real;
};
constexpr std::int32_t kAnyCount = 2147483647;
const StoredSetting kStoredSettings[] = {
    {"bitsPP", kIdBitsPP, "Bits per pixel", &Settings::bitsPP, 64, nullptr},
    {"screenWidth", kIdScreenWidth, "Screen width", &Settings::screenWidth, kAnyCount, nullptr},
    {"screenHeight", kIdScreenHeight, "Screen height", &Settings::screenHeight, kAnyCount,
     nullptr},
    {"dFps", kIdDesiredFps, "Desired Fps", &Settings::dFps, kAnyCount, nullptr},
    {"sGravity", kIdGravity, "Gravity", nullptr, 0, &Settings::sGravity},
    {"boxMass", kIdBoxMass, "Box mass", nullptr, 0, &Settings::boxMass},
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
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text read as an unsigned decimal number that fits 32 bits, with blanks around it at
// most; false when it holds anything else.
bool readWholeNumber(const char* text, std::uint32_t& value) {
  const char* c = text;
  while (isBlank(*c)) ++c;
  std::uint64_t number = 0;
  int digits = 0;
  for (; isDigit(*c); ++c, ++digits) {
    number = number * 10 + static_cast<unsigned>(*c - '0');
    if (number > 0xFFFFFFFFull) return false;
  }
  while (isBlank(*c)) ++c;
  if (digits == 0 || *c != '\0') return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

// The text read as a decimal number, with blanks around it at most: a sign, digits with an
// optional point, an optional exponent. The user's own decimal separator (a comma in much of
// Europe) stands for the point too; the point is always taken, as the dialog shows it.
// Infinities, NaN and hexadecimal forms are not numbers here. False when the text holds
// anything else.
bool readRealNumber(const char* text, char separator, double& value) {
  const char* c = text;
  while (isBlank(*c)) ++c;
  std::string number;
  if (*c == '+' || *c == '-') number += *c++;
  int digits = 0;
  for (; isDigit(*c); ++c, ++digits) number += *c;
  if (*c == '.' || *c == separator) {
    number += '.';
    for (++c; isDigit(*c); ++c, ++digits) number += *c;
  }
  if (digits == 0) return false;
  if (*c == 'e' || *c == 'E') {
    number += *c++;
    if (*c == '+' || *c == '-') number += *c++;
    if (!isDigit(*c)) return false;
    for (; isDigit(*c); ++c) number += *c;
  }
  while (isBlank(*c)) ++c;
  if (*c != '\0') return false;
  // strtod sees only the form checked above, in the "C" locale the program keeps.
  value = std::strtod(number.c_str(), nullptr);
  return true;
}

// Why a field's text can't be the setting, or "" when it can: then `typed` holds its value.
std::string refusalOf(const StoredSetting& setting, const char* text, char separator,
                      Settings& typed) {
  if (setting.integer) {
    std::uint32_t number = 0;
    if (readWholeNumber(text, number) && number >= 1 &&
        number <= static_cast<std::uint32_t>(setting.highest)) {
      typed.*setting.integer = static_cast<std::int32_t>(number);
      return "";
    }
    if (setting.highest == kAnyCount)
      return std::string(setting.label) + " must be a whole number greater than 0.";
    return std::string(setting.label) + " must be a whole number from 1 to " +
           std::to_string(setting.highest) + ".";
  }
  double number = 0.0;
  if (readRealNumber(text, separator, number)) {
    typed.*setting.real = static_cast<float>(number);
    return "";
  }
  return std::string(setting.label) + " must be a number, such as " +
         (separator == ',' ? "-9,81." : "-9.81.");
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
    if (setting.integer) settings.*setting.integer = stored;
    else settings.*setting.real = static_cast<float>(stored / kRealScale);
  }
  platform::closeStoreKey(key);
}

bool readSettingsFields(platform::DialogHandle dialog) {
  const char separator = platform::decimalSeparator();
  Settings typed = settings;
  char text[kFieldCapacity];
  for (const StoredSetting& setting : kStoredSettings) {
    text[0] = '\0';
    platform::getDialogItemText(dialog, setting.fieldId, text, kFieldCapacity);
    const std::string refusal = refusalOf(setting, text, separator, typed);
    if (!refusal.empty()) {
      platform::dialogMessageBox(dialog, refusal.c_str(), "ERROR",
                                 platform::MessageBoxButtons::Ok,
                                 platform::MessageBoxIcon::Exclamation);
      return false;
    }
  }
  settings = typed;
  return true;
}

bool saveSettings() {
  const platform::StoreKey key = platform::createStoreKey(kSettingsKey);
  bool saved = key != 0;
  if (key) {
    for (const StoredSetting& setting : kStoredSettings) {
      const std::int32_t stored =
          setting.integer ? settings.*setting.integer : scaledReal(settings.*setting.real);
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
                                   static_cast<unsigned>(settings.*setting.integer));
      } else {
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(settings.*setting.real));
        platform::setDialogItemText(dialog, setting.fieldId, text);
      }
    }
    return 1;  // the focus goes to the first tab stop, the OK button
  }
  if (message != platform::kDlgCommand) return 0;
  switch (wParam & 0xFFFF) {
    case platform::kIdOk:
      // A field the show can't use is named in a box, and the dialog stays open with what
      // was typed, for the user to put right.
      if (!readSettingsFields(dialog)) return 0;
      platform::endDialog(dialog, 0);
      saveSettings();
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
