// Parsing INI files as Windows parses private-profile files, and reading settings files.
#include "platform/ini_reader.h"

#include <memory>
#include <utility>

#include "base/ascii.h"
#include "platform/durable_files.h"
#include "platform/file_layer.h"

namespace qrv {
namespace {

constexpr char kSectionOpen = '[';
constexpr char kSectionClose = ']';
constexpr char kKeySeparator = '=';

bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// The bytes trimmed around lines, names and values: tab to carriage return, the blank, and
// the DOS end-of-file mark.
bool IsTrimmed(char c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1A;
}

std::string_view TrimFront(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimBack(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  return TrimBack(TrimFront(text));
}

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The name as lookups compare it: ASCII letters folded to lower case.
std::string Folded(std::string_view name) {
  return AsciiLower(UpToNul(name));
}

std::string Unquoted(std::string_view value) {
  value = UpToNul(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

IniText::IniText(std::string_view bytes) {
  // Keys before the first section line belong to a section without a name.
  std::string current_section;
  std::size_t current = sections_.size();
  sections_.emplace_back();
  section_index_.emplace(std::string(), current);

  std::size_t position = 0;
  while (position < bytes.size()) {
    while (position < bytes.size() && IsLineBreak(bytes[position])) ++position;
    std::size_t end = position;
    while (end < bytes.size() && !IsLineBreak(bytes[end])) ++end;
    const std::string_view line = Trim(bytes.substr(position, end - position));
    position = end;
    if (line.empty()) continue;

    if (line.front() == kSectionOpen) {
      const std::size_t close = line.rfind(kSectionClose);
      if (close != std::string_view::npos) {
        const std::string_view name = Trim(line.substr(1, close - 1));
        current_section = std::string(UpToNul(name));
        const auto [found, added] = section_index_.emplace(Folded(name), sections_.size());
        if (added) sections_.emplace_back();
        // Keys of a repeated section are never found: only the first one is searched.
        current = added ? found->second : sections_.size();
        continue;
      }
      // Without a closing bracket the line is read as a key line.
    }

    const std::size_t separator = line.find(kKeySeparator);
    if (separator == std::string_view::npos) continue;
    const std::string_view name = TrimBack(line.substr(0, separator));
    const std::string_view value = TrimFront(line.substr(separator + 1));
    entries_.push_back(Entry{current_section, std::string(UpToNul(name))});
    if (current < sections_.size()) {
      sections_[current].values.emplace(Folded(name), Unquoted(value));
    }
  }
}

std::string IniText::GetValue(std::string_view section, std::string_view key) const {
  const auto found_section = section_index_.find(Folded(Trim(section)));
  if (found_section == section_index_.end()) return std::string();
  const Section& entries = sections_[found_section->second];
  const auto found_key = entries.values.find(Folded(Trim(key)));
  return found_key == entries.values.end() ? std::string() : found_key->second;
}

IniFileReader::IniFileReader(FileLayer& files, std::string file_name)
    : files_(files), file_name_(std::move(file_name)) {}

std::string IniFileReader::GetProfileString(const char* section, const char* key) {
  if (!loaded_) {
    loaded_ = true;
    // Every way the read fails leaves the file empty, so that every key is missing.
    std::string bytes;
    if (ReadSmallFile(files_, file_name_, FileAccess::kReadUnshared,
                      static_cast<std::size_t>(kLargestFile), &bytes) != FileResult::kOk) {
      bytes.clear();
    }
    text_ = IniText(bytes);
  }
  return text_.GetValue(section, key);
}

}  // namespace qrv
