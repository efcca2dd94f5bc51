# The thin Win32 framework of the program's shell: the application object and modal dialogs.
if(WIN32)
  add_library(qrv_framework STATIC win32/framework/application.cpp win32/framework/dialog.cpp)
  target_link_libraries(qrv_framework PUBLIC qrv_messages qrv_private_profile)
endif()
