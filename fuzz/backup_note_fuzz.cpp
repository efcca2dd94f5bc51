// Fuzz target: the texts beside a backup's copies and a restore's commit note, which anyone with
// the folder can edit. ParseNote, ParseManifest and ParseCommit must take any bytes without
// fault, and what one accepts must come back the same through its formatter, so that what a
// restore reads is what a backup or a restore wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "backups/backup_note.h"

namespace {

bool SameNote(const qrv::BackupNote& a, const qrv::BackupNote& b) {
  return qrv::FormatNote(a) == qrv::FormatNote(b) && a.sequence == b.sequence &&
         a.players_changed == b.players_changed && a.identity.name == b.identity.name &&
         a.identity.version == b.identity.version && a.identity.place == b.identity.place &&
         a.kind == b.kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qrv::BackupNote note;
  if (qrv::ParseNote(text, &note)) {
    qrv::BackupNote again;
    if (!qrv::ParseNote(qrv::FormatNote(note), &again) || !SameNote(note, again)) std::abort();
  }
  std::vector<qrv::ManifestLine> manifest;
  if (qrv::ParseManifest(text, &manifest)) {
    std::vector<qrv::ManifestLine> again;
    if (!qrv::ParseManifest(qrv::FormatManifest(manifest), &again) ||
        qrv::FormatManifest(again) != qrv::FormatManifest(manifest)) {
      std::abort();
    }
  }
  qrv::CommitNote commit;
  if (qrv::ParseCommit(text, &commit)) {
    qrv::CommitNote again;
    if (!qrv::ParseCommit(qrv::FormatCommit(commit), &again) ||
        qrv::FormatCommit(again) != qrv::FormatCommit(commit)) {
      std::abort();
    }
  }
  return 0;
}
