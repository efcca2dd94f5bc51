# The binding of the game's ctreestd.dll, the database library of the Windows build. Its call
# routine is 32-bit x86 assembly.
if(WIN32)
  enable_language(ASM)
  add_library(qrv_ctreestd_binding STATIC win32/ctreestd_binding.cpp win32/ctreestd_call.S)
endif()
