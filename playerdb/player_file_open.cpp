// PlayerFile::Open, the utility's open of a slot's player file by the settings' folder text. A
// translation unit of its own, so that a program that opens player files by their base path
// alone (qrvdb) links no settings.
#include <string>

#include "locations/game_settings.h"
#include "playerdb/player_file.h"

namespace qrv {

std::int16_t PlayerFile::Open(const GameSettings& settings, Access access, int slot) {
  Define();
  const std::string base_path = settings.FilePath(kPlayerFileName, slot);
  if (base_path.size() >= kPlayerPathSize) {
    last_refusal = kRefusedPathTooLong;
    return 0;
  }
  SetName(base_path.c_str());
  return OpenDefined(access) == kFileOk ? 1 : 0;
}

}  // namespace qrv
