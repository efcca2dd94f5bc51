// Paths written the Windows way, as the game's settings hold them: the one place that joins a
// folder and a name.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

inline constexpr char kWindowsPathSeparator = '\\';

// The longest full path of a file, and of a folder, that every Windows call the programs make
// takes (MAX_PATH less its terminating zero; a folder leaves room for an 8.3 name).
inline constexpr std::size_t kLongestFilePath = 259;
inline constexpr std::size_t kLongestFolderPath = 247;

// `name` inside `folder`: the two joined by one backslash, as they stand. A folder that ends
// in a separator keeps it (the callers strip one first where the game's folder texts may
// carry it), and an empty folder gives "\name".
inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  path += kWindowsPathSeparator;
  path.append(name);
  return path;
}

// Where the last separator ('\\' or '/') of `path` stands, or npos.
inline std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

// The last component of `path`: what follows its last separator, or all of it.
inline std::string LastPathName(std::string_view path) {
  const std::size_t separator = LastSeparator(path);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// The folder part of `path`: what precedes its last separator, or "" when it has none.
inline std::string PathFolder(std::string_view path) {
  const std::size_t separator = LastSeparator(path);
  return std::string(separator == std::string_view::npos ? std::string_view()
                                                         : path.substr(0, separator));
}

// The folder that holds `path`, as the file system names it: PathFolder, except that a path
// directly in a root keeps the root's separator ("/x" and "\\x" give their root, "C:\\x"
// gives "C:\\"), since "" and "C:" name other folders. "" when `path` has no separator: the
// caller that needs a folder name then takes the working folder (".").
inline std::string HoldingFolder(std::string_view path) {
  const std::size_t separator = LastSeparator(path);
  if (separator == std::string_view::npos) return std::string();
  const bool drive_root =
      separator == 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const bool root = separator == 0 || drive_root;
  return std::string(path.substr(0, root ? separator + 1 : separator));
}

// True when Windows can make a file or folder named `name`: not empty, no control character or
// any of < > : " / \ | ? *, and no dot or space at its end, which Windows strips from every
// path it is given. A name that fails this (Wine's file systems hold such names) cannot be
// opened by its own name on Windows: a call given it reaches another file, or none.
inline bool IsNameWindowsMakes(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// `path` without the separators ('\\' or '/') at its end; a root ("/", "\\") keeps its one.
inline std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == kWindowsPathSeparator)) {
    path.pop_back();
  }
  return path;
}

}  // namespace qrv
