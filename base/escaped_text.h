// A record's text field as one printable line, whatever bytes it holds: how the readable
// reports of the tools and of the backup show names.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qrv {

// `text` with control characters, quotes, backslashes and bytes from 0x7F written as \xNN,
// so that a report line stays one line and shows every byte.
inline std::string EscapedText(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The same in double quotes.
inline std::string QuotedText(std::string_view text) {
  return '"' + EscapedText(text) + '"';
}

}  // namespace qrv
