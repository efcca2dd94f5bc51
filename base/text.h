// Small text helpers that the note, manifest and settings codecs share: lines, "Key: value",
// digits and ASCII case-insensitive prefixes and suffixes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"

namespace qrv {

// Whether `text` begins with `prefix`, ASCII letters compared without their case.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Whether `text` ends with `suffix`, ASCII letters compared without their case.
constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// When `text` begins with `prefix` (exactly), drops it and returns true.
constexpr bool ConsumePrefix(std::string_view* text, std::string_view prefix) {
  if (text->substr(0, prefix.size()) != prefix) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// When `text` ends with `suffix` (exactly), drops it and returns true.
constexpr bool ConsumeSuffix(std::string_view* text, std::string_view suffix) {
  if (text->size() < suffix.size() || text->substr(text->size() - suffix.size()) != suffix) {
    return false;
  }
  text->remove_suffix(suffix.size());
  return true;
}

// Whether `text` is one or more of the digits 0 to 9 and nothing else.
constexpr bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number that the 1 to `most_digits` (at most 18) decimal digits of `text` spell, in
// *value; false for anything else (a sign, a blank, more digits), *value then unchanged.
inline bool ParseDecimal(std::string_view text, std::size_t most_digits, std::int64_t* value) {
  if (!AllDigits(text) || text.size() > std::min<std::size_t>(most_digits, 18)) return false;
  std::int64_t number = 0;
  for (const char c : text) number = number * 10 + (c - '0');
  *value = number;
  return true;
}

// The lines of `text`, without their ends: LF, or CR LF where `ends` is kCrLf (a CR that
// does not end a line is then part of it). False when the last line has no end, or (kCrLf)
// a line ends in a bare LF.
enum class LineEnds { kLfOrCrLf, kCrLf };
inline bool SplitLines(std::string_view text, LineEnds ends, std::vector<std::string>* lines) {
  lines->clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(start, end - start);
    const bool cr = !line.empty() && line.back() == '\r';
    if (ends == LineEnds::kCrLf && !cr) return false;
    if (cr) line.remove_suffix(1);
    lines->emplace_back(line);
    start = end + 1;
  }
  return true;
}

// `lines` with every LF preceded by a CR, as Windows texts end their lines.
inline std::string WithCrLf(std::string_view lines) {
  std::string text;
  text.reserve(lines.size() + lines.size() / 16);
  for (const char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// A line "Key: value" taken apart at its first ": ". False when it has none.
inline bool SplitKeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  *key = line.substr(0, colon);
  *value = line.substr(colon + 2);
  return true;
}

}  // namespace qrv
