// ASCII letter case, as the game's files and the platform compare names: only A to Z and a to z
// fold into each other; every other byte, whatever the locale, stays as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv {

// `c` in lower case when it is an ASCII capital letter, else `c` itself.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with every ASCII capital letter in lower case.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// `text` with its first letter in upper case where it is an ASCII one: the start of a sentence.
inline std::string AsciiCapitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Whether the two texts are the same but for the case of their ASCII letters.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace qrv
