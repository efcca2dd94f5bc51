// The owner of the program's message boxes: the main dialog while it exists.
#pragma once

#include <windows.h>

#include <string>

namespace qrv {

// Makes `owner` (nullptr: none) the owner of every later message box.
void SetMessageOwner(HWND owner);

// The application title: the executable's file name without folder and extension.
std::string ApplicationTitle();

}  // namespace qrv
