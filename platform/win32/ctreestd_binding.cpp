// The game's ctreestd.dll as the database library. The DLL is loaded by name when the library
// is started, so the usual search finds it next to the program or in the working folder, and
// every entry is bound by ordinal only. Calls go through QrvCallLibraryEntry, which works for
// either calling convention.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/database_library.h"

extern "C" std::int32_t QrvCallLibraryEntry(FARPROC entry, const std::uint32_t* slots,
                                            std::uint32_t slot_count);

namespace qrv {
namespace {

constexpr const char* kLibraryFileName = kGameLibraryFileName;

enum Entry : std::size_t {
  kStartEntry,
  kEndEntry,
  kOpenFileEntry,
  kCloseFileEntry,
  kFirstRecordEntry,
  kNextRecordEntry,
  kRewriteRecordEntry,
  kEntryCount,
};

// The library's ordinal of each entry, in the order of Entry.
constexpr std::array<WORD, kEntryCount> kOrdinals = {79, 14, 103, 13, 56, 98, 131};

// What every entry returns while the library is not started (not found, an ordinal missing,
// or not started yet). Neither success nor "no more records", so no caller mistakes it for
// either.
constexpr std::int16_t kLibraryUnavailable = -1;

// One 4-byte stack slot per argument: 16-bit integers widened as the compiler would widen
// them, pointers as 32-bit addresses.
std::uint32_t Slot(std::int16_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}
std::uint32_t Slot(std::uint16_t value) {
  return value;
}
std::uint32_t Slot(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

class CtreestdLibrary final : public DatabaseLibrary {
 public:
  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    if (module_ == nullptr && !Load()) return kLibraryUnavailable;
    const std::int16_t result =
        Call(kStartEntry, {Slot(index_buffers), Slot(files), Slot(node_sectors), Slot(data_buffers),
                           Slot(profile), Slot(user), Slot(password), Slot(server)});
    if (result == kLibrarySuccess) {
      started_ = true;
    } else if (!started_) {
      Unload();  // a library that never started is not kept
    }
    return result;
  }

  std::int16_t End() override {
    if (!started_) return kLibraryUnavailable;
    const std::int16_t result = Call(kEndEntry, {});
    if (result == kLibrarySuccess) {
      started_ = false;
      Unload();
    }
    return result;
  }

  std::int16_t OpenFile(FileDefinition& definition) override {
    if (!started_) return kLibraryUnavailable;
    return Call(kOpenFileEntry, {Slot(&definition)});
  }

  std::int16_t CloseFile(FileDefinition& definition) override {
    if (!started_) return kLibraryUnavailable;
    return Call(kCloseFileEntry, {Slot(&definition)});
  }

  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    if (!started_) return kLibraryUnavailable;
    return Call(kFirstRecordEntry, {Slot(index_file_number), Slot(buffer)});
  }

  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    if (!started_) return kLibraryUnavailable;
    return Call(kNextRecordEntry, {Slot(index_file_number), Slot(buffer)});
  }

  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    if (!started_) return kLibraryUnavailable;
    return Call(kRewriteRecordEntry, {Slot(data_file_number), Slot(buffer)});
  }

 private:
  // At most eight arguments: the start entry's.
  struct Slots {
    std::array<std::uint32_t, 8> values;
    std::uint32_t count;
    Slots(std::initializer_list<std::uint32_t> list) : values{}, count(0) {
      for (std::uint32_t value : list) values[count++] = value;
    }
  };

  // Loads the DLL and binds all seven ordinals; on any failure nothing stays loaded.
  bool Load() {
    module_ = LoadLibraryA(kLibraryFileName);
    if (module_ == nullptr) return false;
    for (std::size_t entry = 0; entry < kEntryCount; ++entry) {
      entries_[entry] = GetProcAddress(module_, MAKEINTRESOURCEA(kOrdinals[entry]));
      if (entries_[entry] == nullptr) {
        Unload();
        return false;
      }
    }
    return true;
  }

  void Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    entries_.fill(nullptr);
  }

  std::int16_t Call(Entry entry, const Slots& slots) {
    return static_cast<std::int16_t>(
        QrvCallLibraryEntry(entries_[entry], slots.values.data(), slots.count));
  }

  HMODULE module_ = nullptr;
  std::array<FARPROC, kEntryCount> entries_{};
  bool started_ = false;
};

}  // namespace

template <>
DatabaseLibrary& Installed<DatabaseLibrary>::Default() {
  static CtreestdLibrary library;
  return library;
}

}  // namespace qrv
