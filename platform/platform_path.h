// Paths as the system writes them (Windows-style, with backslashes) and as this platform's
// file calls take them.
#pragma once

#include <string>

namespace qrv {

// `path`, a Windows-style path, as this platform's file calls take it: unchanged on Windows;
// elsewhere every backslash becomes a slash (a drive letter keeps no meaning there).
// Defined by exactly one platform implementation.
std::string PlatformPath(const std::string& path);

}  // namespace qrv
