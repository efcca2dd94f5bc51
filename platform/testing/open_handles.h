// How many files, folders and other handles the process has open: a test takes it before and
// after the calls it makes and expects the same number, whether the calls succeeded or not.
#pragma once

namespace qrv::testing {

// The process's open handles now (Windows: its handle count; elsewhere: its descriptors);
// -1 where the platform does not tell.
long OpenHandleCount();

}  // namespace qrv::testing
