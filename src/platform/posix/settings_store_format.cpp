// Reads and writes the store's text hive: [key] sections of name=dword:<number> and
// name=hex(<type>):<bytes> lines.
#include "platform/posix/settings_store_format.h"

#include <cstdio>
#include <cstring>

namespace platform::posix {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as below
// 0x20, so UTF-8 names would be refused.
bool isControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// Folds A to Z only, whatever the locale; the bytes of non-ASCII letters must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Printable, and neither starting nor ending with a space.
bool isPrintableTrimmed(const char* text, std::size_t length) {
  // The length test comes first because the others index the text. A tab at either end needs no
  // test here, as the loop refuses it as a control character.
  if (length == 0 || text[0] == ' ' || text[length - 1] == ' ') return false;
  for (std::size_t i = 0; i < length; ++i)
    if (isControl(text[i])) return false;
  return true;
}

// A ']' is refused so that a path can't contain the character that closes its section header.
bool keyPathOk(const char* text, std::size_t length) {
  return isPrintableTrimmed(text, length) && !std::memchr(text, ']', length);
}

// parseLine takes a leading '[', '#' or ';' for a header or a comment and splits at the first '=',
// so a name with one of these could not be read back.
bool valueNameOk(const char* text, std::size_t length) {
  return isPrintableTrimmed(text, length) && text[0] != '[' && text[0] != '#' &&
         text[0] != ';' && !std::memchr(text, '=', length);
}

// Decimal digits only, at most ten of them, into value; false for anything else.
bool parseDigits(const char* text, std::size_t length, std::uint64_t& value) {
  // Ten digits reach at most 9999999999, which can't overflow 64 bits; callers check the 32-bit
  // range themselves.
  if (length == 0 || length > 10) return false;
  value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool startsWith(const char* text, std::size_t length, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

// "dword:<number>" or "hex(<type>):<bytes>" into value's type and data.
bool parsePayload(const char* text, std::size_t length, StoreFileValue& value) {
  if (startsWith(text, length, "dword:")) {
    text += 6;
    length -= 6;
    const bool negative = length > 0 && text[0] == '-';
    std::uint64_t magnitude = 0;
    if (!parseDigits(text + negative, length - negative, magnitude)) return false;
    // Accepts -2147483648 to 4294967295, so a number may be written signed or unsigned. "-1" and
    // "4294967295" both store 0xFFFFFFFF, which formatStore writes back as -1.
    if (negative ? magnitude > 0x80000000ull : magnitude > 0xFFFFFFFFull) return false;
    const std::uint32_t number = negative ? static_cast<std::uint32_t>(0u - magnitude)
                                          : static_cast<std::uint32_t>(magnitude);
    value.type = kStoreTypeDword;
    value.data.resize(4);
    std::memcpy(value.data.data(), &number, 4);
    return true;
  }
  if (!startsWith(text, length, "hex(")) return false;
  const char* close = static_cast<const char*>(std::memchr(text, ')', length));
  if (!close) return false;
  std::uint64_t type = 0;
  // The prefix holds no ')', so close is at least four characters in and the subtraction can't
  // wrap. "hex()" leaves no digits and is refused.
  if (!parseDigits(text + 4, static_cast<std::size_t>(close - text) - 4, type) ||
      type > 0xFFFFFFFFull)
    return false;
  std::size_t at = static_cast<std::size_t>(close - text) + 1;
  if (at >= length || text[at] != ':') return false;
  ++at;
  value.type = static_cast<std::uint32_t>(type);
  value.data.clear();
  // Nothing after the colon gives an empty value. Each later byte needs a comma straight before it
  // and two digits after, so "0a,00" is read as 10 and 0, while "0a," fails.
  while (at < length) {
    if (!value.data.empty()) {
      if (text[at] != ',') return false;
      ++at;
    }
    if (length - at < 2) return false;
    const int high = hexDigit(text[at]), low = hexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    if (value.data.size() >= kStoreValueLimit) return false;
    value.data.push_back(static_cast<std::uint8_t>(high * 16 + low));
    at += 2;
  }
  return true;
}

// One line without its end; blanks around it are already gone. False when it is not valid.
bool parseLine(const char* line, std::size_t length, StoreHive& hive, StoreFileKey*& current) {
  // Comments are not kept in the hive, so those a user adds are gone after the next save.
  if (length == 0 || line[0] == '#' || line[0] == ';') return true;
  if (line[0] == '[') {
    // A lone "[" fails the first test, so length - 2 is never taken from a length of 1.
    if (line[length - 1] != ']' || !keyPathOk(line + 1, length - 2)) return false;
    const std::string path(line + 1, length - 2);
    // A header repeated in any ASCII case continues the earlier section, which keeps its first
    // spelling.
    current = findStoreKey(hive, path.c_str());
    if (!current) {
      hive.keys.push_back(StoreFileKey{path, {}});
      current = &hive.keys.back();
    }
    return true;
  }
  if (!current) return false;
  const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
  if (!equals) return false;
  std::size_t nameLength = static_cast<std::size_t>(equals - line);
  while (nameLength > 0 && isBlank(line[nameLength - 1])) --nameLength;
  if (!valueNameOk(line, nameLength)) return false;
  const char* payload = equals + 1;
  std::size_t payloadLength = length - static_cast<std::size_t>(payload - line);
  while (payloadLength > 0 && isBlank(*payload)) {
    ++payload;
    --payloadLength;
  }
  // Parsed into a separate value first, so a bad payload leaves an earlier value of the same name
  // untouched.
  StoreFileValue value;
  value.name.assign(line, nameLength);
  if (!parsePayload(payload, payloadLength, value)) return false;
  // Of duplicate names the last one's type and data win, in the first one's place and spelling.
  if (StoreFileValue* existing = findStoreValue(*current, value.name.c_str())) {
    existing->type = value.type;
    existing->data = std::move(value.data);
  } else {
    current->values.push_back(std::move(value));
  }
  return true;
}

}  // namespace

// Stops at the first line that is not valid, leaving in the hive what was read before it;
// readStoreFile reports such a file as damaged but keeps those values.
bool parseStore(const char* text, std::size_t size, StoreHive& hive) {
  StoreFileKey* current = nullptr;
  // Editors may start a UTF-8 file with a byte order mark; it is not part of the first line.
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  std::size_t at = size >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0 ? 3 : 0;
  while (at < size) {
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    // A last line without a newline ends at size; at then becomes size + 1, which ends the loop.
    const std::size_t lineEnd = end ? static_cast<std::size_t>(end - text) : size;
    std::size_t first = at, last = lineEnd;
    if (last > first && text[last - 1] == '\r') --last;  // written on Windows
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    if (!parseLine(text + first, last - first, hive, current)) return false;
    at = lineEnd + 1;
  }
  return true;
}

// Names are written unescaped and unchecked, so they must already have passed isValidKeyPath and
// isValidValueName, or parseStore may refuse the result.
std::string formatStore(const StoreHive& hive) {
  std::string text =
      "# Vantorel settings: one [key] section per store key, one value a line.\n"
      "# name=dword:<number> is a 4-byte number; name=hex(<type>):<bytes> holds any other value.\n";
  char buffer[32];
  for (const StoreFileKey& key : hive.keys) {
    text += "\n[" + key.path + "]\n";
    for (const StoreFileValue& value : key.values) {
      text += value.name;
      // A dword whose data is not four bytes takes the hex form below, which keeps its type and
      // exact length.
      if (value.type == kStoreTypeDword && value.data.size() == 4) {
        std::int32_t number = 0;
        std::memcpy(&number, value.data.data(), 4);
        std::snprintf(buffer, sizeof buffer, "=dword:%d\n", static_cast<int>(number));
        text += buffer;
        continue;
      }
      std::snprintf(buffer, sizeof buffer, "=hex(%u):", static_cast<unsigned>(value.type));
      text += buffer;
      for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", value.data[i]);
        text += buffer;
      }
      text += '\n';
    }
  }
  return text;
}

bool isValidKeyPath(const char* path) { return path && keyPathOk(path, std::strlen(path)); }

bool isValidValueName(const char* name) { return name && valueNameOk(name, std::strlen(name)); }

// The pointer leads into the hive itself, so callers can change the key through it; adding keys
// may invalidate it.
StoreFileKey* findStoreKey(StoreHive& hive, const char* path) {
  for (StoreFileKey& key : hive.keys)
    if (sameName(key.path, path)) return &key;
  return nullptr;
}

StoreFileValue* findStoreValue(StoreFileKey& key, const char* name) {
  for (StoreFileValue& value : key.values)
    if (sameName(value.name, name)) return &value;
  return nullptr;
}

}  // namespace platform::posix
