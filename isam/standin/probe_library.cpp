// The probe library's entries; QRV_LIBRARY_ENTRY names their calling convention.
#include "isam/standin/probe_library.h"

#include <cstdint>

namespace {

qrv::probe::ProbeCall last_call{};
// Shared by all seven entries and kept until the next ProbeSetResult, so a non-zero AX set by a
// test also makes ProbeEnd report a refusal.
std::int32_t result = qrv::probe::kDefaultResult;

// Overwrites last_call with the ordinal, the argument count and the widened values.
// ProbeFirstRecord(-2, buffer) stores ordinal 56, count 2 and values -2 and the address; the other
// six are zero.
template <typename... Values>
std::int32_t Record(std::int32_t ordinal, Values... values) {
  last_call = qrv::probe::ProbeCall{ordinal,
                                    static_cast<std::int32_t>(sizeof...(values)),
                                    {static_cast<std::int32_t>(values)...}};
  return result;
}

// Keeps the low 32 bits, as the binding test's own Address does, so both sides compare equal.
std::int32_t Address(const void* pointer) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace

extern "C" {

std::int32_t QRV_LIBRARY_ENTRY ProbeStart(std::int16_t index_buffers, std::int16_t files,
                                          std::int16_t node_sectors, std::int16_t data_buffers,
                                          std::uint16_t profile, const char* user,
                                          const char* password, const char* server) {
  return Record(79, index_buffers, files, node_sectors, data_buffers, profile, Address(user),
                Address(password), Address(server));
}

// With no arguments the pack is empty: the count is 0 and every value is zero.
std::int32_t QRV_LIBRARY_ENTRY ProbeEnd() {
  return Record(14);
}

std::int32_t QRV_LIBRARY_ENTRY ProbeOpenFile(void* definition) {
  return Record(103, Address(definition));
}

std::int32_t QRV_LIBRARY_ENTRY ProbeCloseFile(void* definition) {
  return Record(13, Address(definition));
}

// The buffer is recorded but never dereferenced, so a null one is fine.
std::int32_t QRV_LIBRARY_ENTRY ProbeFirstRecord(std::int16_t index_file_number, void* buffer) {
  return Record(56, index_file_number, Address(buffer));
}

std::int32_t QRV_LIBRARY_ENTRY ProbeNextRecord(std::int16_t index_file_number, void* buffer) {
  return Record(98, index_file_number, Address(buffer));
}

std::int32_t QRV_LIBRARY_ENTRY ProbeRewriteRecord(std::int16_t data_file_number, void* buffer) {
  return Record(131, data_file_number, Address(buffer));
}

// Fixed as __cdecl in both builds, so one function pointer type fits either; the call itself isn't
// recorded.
const qrv::probe::ProbeCall* __cdecl ProbeLastCall() {
  return &last_call;
}

void __cdecl ProbeSetResult(std::int32_t value) {
  result = value;
}

}  // extern "C"
