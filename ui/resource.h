// Every resource and control id of the program, shared by the C++ code and zt2019fix.rc.
// Plain #defines only, so that the resource compiler reads this file too.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_PATCH_DIALOG 102

// Strings.
#define IDS_ABOUTBOX 101

// Icons.
#define IDR_MAINFRAME 130

// Controls of the main dialog.
#define IDC_INSTRUCTIONS 1000
#define IDC_DATABASE_LIST 1001
#define IDC_MAKE_CORRECTIONS 1002

// Controls without an id of their own.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The About item of the system menu. System-menu command ids keep their lowest four bits
// clear, because the system uses those bits itself.
#define IDM_ABOUTBOX 0x0010
