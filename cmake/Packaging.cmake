# The players' ZIP: zt2019fix.exe and a short plain-text readme, made in the win32 build with
#   cmake --build build/win32 --target package
if(NOT WIN32)
  return()
endif()

install(TARGETS zt2019fix RUNTIME DESTINATION . COMPONENT player)
# The readme goes out with CR LF line ends, so that every Windows text viewer shows its lines.
file(READ ${CMAKE_SOURCE_DIR}/ui/readme.txt readme_text)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/readme.txt CONTENT "${readme_text}" @ONLY
     NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/readme.txt)
install(FILES ${CMAKE_BINARY_DIR}/package/readme.txt DESTINATION . COMPONENT player)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zt2019fix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zt2019fix-${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only the player component: whatever else the build installs stays out of the ZIP.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};player;/")
include(CPack)
