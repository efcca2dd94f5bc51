// Fuzz target: a backup's note (backup.txt), which anyone with the folder can edit. ParseNote
// must take any bytes without fault, and a note it accepts must come back the same through
// FormatNote, so that what a restore reads is what a backup wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "corrections/correction_backup.h"

namespace {

bool SameNote(const qrv::BackupNote& a, const qrv::BackupNote& b) {
  if (a.database != b.database || a.sequence != b.sequence || a.taken_before != b.taken_before ||
      a.players_changed != b.players_changed || a.files.size() != b.files.size() ||
      qrv::FormatLocalTime(a.taken) != qrv::FormatLocalTime(b.taken)) {
    return false;
  }
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i].name != b.files[i].name || a.files[i].size != b.files[i].size) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qrv::BackupNote note;
  if (!qrv::ParseNote(text, &note)) return 0;
  qrv::BackupNote again;
  if (!qrv::ParseNote(qrv::FormatNote(note), &again) || !SameNote(note, again)) std::abort();
  return 0;
}
