// Our reader of INI (private-profile) files, which reads the settings file where the
// platform has no profile reading of its own, by the rules Windows reads them with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_layer.h"
#include "platform/profile_reader.h"

namespace qrv {

// The contents of one INI file, parsed as Windows parses a private-profile file:
// - a line ends at any run of CR and LF bytes;
// - bytes 0x09 to 0x0D, 0x20 and 0x1A are trimmed at both ends of a line, of a section's
//   name, at the end of a key's name and at the start of its value;
// - a line starting with '[' that holds a later ']' names a section: the bytes between the
//   '[' and the last ']', trimmed as above; anything after that ']' is ignored;
// - any other line holding '=' is a key: its name before the first '=', its value after;
//   a line without '=' is no key; ';' starts no comment (";x=1" is a key named ";x");
// - keys before the first section line belong to a section with an empty name;
// - a name or value ends at its first NUL byte, as the C strings of the Windows call do;
// - names match ignoring ASCII letter case; of duplicate sections only the first is
//   searched, and of duplicate keys in it the first wins;
// - a value of two or more bytes wrapped in a matching pair of '"' or '\'' loses both;
// - every other byte stands as it is: no code-page or byte-order-mark handling.
class IniText {
 public:
  struct Entry {
    std::string section;  // as it stands in the file
    std::string key;
  };

  explicit IniText(std::string_view bytes);

  // The text of `key` in `section`, empty when either is missing. Leading and trailing
  // blanks of the two names are ignored, as in the file.
  std::string GetValue(std::string_view section, std::string_view key) const;

  // Every key line, in file order, duplicates included.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  struct Section {
    std::unordered_map<std::string, std::string> values;  // by folded name; first wins
  };

  std::vector<Entry> entries_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> section_index_;  // by folded name; first wins
};

// Profile reading from a settings file through IniText. The file (a Windows-style name) is
// read once, at the first lookup, and served from memory afterwards; a file that is
// missing, not a plain file, unreadable or larger than kLargestFile reads as empty, so that
// every key is missing.
class IniFileReader final : public ProfileReader {
 public:
  // Far beyond any settings file the game writes; a bigger file is not a settings file.
  static constexpr std::int64_t kLargestFile = std::int64_t{64} << 20;

  // Reads `file_name` through `files`, at the first key asked for.
  IniFileReader(FileLayer& files, std::string file_name);

  std::string GetProfileString(const char* section, const char* key) override;

 private:
  FileLayer& files_;
  std::string file_name_;
  bool loaded_ = false;
  IniText text_{std::string_view()};
};

}  // namespace qrv
