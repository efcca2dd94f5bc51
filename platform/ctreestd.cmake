# The binding of the game's ctreestd.dll, the database library of the Windows build. Its call
# routine is 32-bit x86 assembly. An object library, like the engine's binding, so that a
# program names its one binding and two bindings in one program fail to link.
if(WIN32)
  enable_language(ASM)
  add_library(qrv_ctreestd_binding OBJECT win32/ctreestd_binding.cpp win32/ctreestd_call.S)
endif()
