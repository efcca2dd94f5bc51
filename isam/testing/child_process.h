// The child processes of the tests are in platform/testing/child_process.h now. This header
// only forwards to it for the tests that still include it here; it goes once they include that
// one.
#pragma once

#include "platform/testing/child_process.h"
