// ScopedUse now lives in platform/installed.h as qrv::ScopedUse. This header only keeps the
// old name qrv::testing::ScopedUse for the tests that still include it; it goes once they
// include platform/installed.h and name qrv::ScopedUse.
#pragma once

#include "platform/installed.h"

namespace qrv::testing {

using qrv::ScopedUse;

}  // namespace qrv::testing
