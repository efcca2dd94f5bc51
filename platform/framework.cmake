# The thin Win32 framework of the program's shell: the application object and modal dialogs.
if(WIN32)
  add_library(qrv_framework STATIC win32/framework/application.cpp win32/framework/dialog.cpp)
  target_link_libraries(qrv_framework PUBLIC qrv_messages qrv_private_profile)
endif()

# The framework on live windows under Wine, on the build tree's X server (every cross-built
# test has it).
if(WIN32)
  qrv_add_test(dialog_test SOURCES win32/framework/dialog_test.cpp win32/framework/dialog_test.rc
               LIBRARIES qrv_framework)
endif()
