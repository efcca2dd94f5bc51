// The process seam on POSIX: localtime_r; no named mutexes, so none is ever held elsewhere.
#include <ctime>

#include "platform/process.h"

namespace qrv {
namespace {

class PosixProcess final : public Process {
 public:
  LocalTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  MutexResult HoldNamedMutex(const std::string&) override { return MutexResult::kHeld; }
  OwnedMutex OwnNamedMutex(const std::string&) override { return {MutexResult::kHeld, nullptr}; }
};

}  // namespace

template <>
Process& Installed<Process>::Default() {
  static PosixProcess process;
  return process;
}

}  // namespace qrv
