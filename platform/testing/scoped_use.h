// Installs a test double of a seam for one scope and puts the one before back at its end.
#pragma once

#include "platform/installed.h"

namespace qrv::testing {

template <typename Seam>
class ScopedUse {
 public:
  explicit ScopedUse(Seam& seam) : before_(Installed<Seam>::Use(&seam)) {}
  ~ScopedUse() { Installed<Seam>::Use(before_); }
  ScopedUse(const ScopedUse&) = delete;
  ScopedUse& operator=(const ScopedUse&) = delete;

 private:
  Seam* before_;
};

}  // namespace qrv::testing
