// A probe library with the seven database-library ordinals, for testing the ctreestd.dll
// binding: each entry records the arguments it received and returns a value the test chose,
// whole 32-bit register included. Built once per calling convention, and once without the
// rewrite entry.
#pragma once

#include <cstdint>

namespace qrv::probe {

// Ordinals of the probe's own controls, outside the library's.
inline constexpr unsigned kLastCallOrdinal = 200;   // const ProbeCall* ProbeLastCall()
inline constexpr unsigned kSetResultOrdinal = 201;  // void ProbeSetResult(std::int32_t)

// The entry results before any ProbeSetResult: AX is 0 (success), the upper half is not.
inline constexpr std::int32_t kDefaultResult = static_cast<std::int32_t>(0xDEAD0000u);

struct ProbeCall {
  std::int32_t ordinal;    // 0 before the first call
  std::int32_t arguments;  // how many of `values` the entry has
  std::int32_t values[8];  // the arguments as received, integers sign- or zero-extended
};

using LastCallFunction = const ProbeCall*(__cdecl*)();
using SetResultFunction = void(__cdecl*)(std::int32_t);

}  // namespace qrv::probe
