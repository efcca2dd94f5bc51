// The program's entry point and its one application object.
#include "platform/win32/framework/windows_api.h"

#include "app/patch_app.h"

namespace {
qrv::CPatchApp patch_app;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return qrv::RunApplication(instance);
}
