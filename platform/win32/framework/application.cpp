// The application object: registration, profile reading and the run of InitInstance.
#include "platform/win32/framework/application.h"

#include <cassert>

#include "platform/win32/private_profile.h"

namespace qrv {
namespace {
// Constant-initialised, so it is already null when the constructor of a global application object
// runs.
Application* current_application = nullptr;
}  // namespace

Application::Application() {
  assert(current_application == nullptr && "one application object per process");
  current_application = this;
}

Application::~Application() {
  // With asserts compiled out, a later object takes over the pointer; destroying the earlier one
  // must not unregister it.
  if (current_application == this) current_application = nullptr;
}

std::string Application::GetProfileString(const char* section, const char* key) {
  if (profile_file_name.empty()) return {};
  // Built anew on each call, so a changed profile_file_name applies from the next read.
  PrivateProfileReader reader(profile_file_name);
  return reader.GetProfileString(section, key);
}

bool HasApplication() {
  return current_application != nullptr;
}

Application& CurrentApplication() {
  assert(current_application != nullptr);
  return *current_application;
}

bool RegisterWindowClass(const WNDCLASSA& window_class) {
  WNDCLASSA existing;
  // A match is by name and module only; the earlier registration's window procedure stays in
  // force.
  if (GetClassInfoA(window_class.hInstance, window_class.lpszClassName, &existing)) return true;
  return RegisterClassA(&window_class) != 0;
}

int RunApplication(HINSTANCE instance) {
  Application& application = CurrentApplication();
  // Set before InitInstance, because Dialog::DoModal loads its templates from this module.
  application.instance_handle = instance;
  application.InitInstance();
  return application.ExitInstance();
}

}  // namespace qrv
