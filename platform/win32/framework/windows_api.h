// <windows.h> for the shell's own files. Include it before any other header, so that every
// declaration that follows sees the same names.
#pragma once

#include <windows.h>

// <windows.h> maps GetProfileString to the system's win.ini reader; in this program the name
// is the profile-reading seam's own operation.
#undef GetProfileString
