// PlayerFile::Open, the utility's open of a slot's player file, which tells the player of a
// refusal in a message box. A translation unit of its own, so that a program that opens player
// files by their base path alone (qrvdb) links no message box.
#include <string>

#include "locations/game_settings.h"
#include "platform/messages.h"
#include "playerdb/player_file.h"

namespace qrv {

std::int16_t PlayerFile::Open(const GameSettings& settings, bool exclusive, int slot) {
  Define();
  const std::string base_path = settings.FilePath(kPlayerFileName, slot);
  if (base_path.size() >= kPlayerPathSize) {
    ShowMessage(kOpenFailedMessage);
    return 0;
  }
  SetName(base_path.c_str());
  if (OpenDefined(exclusive) == kFileRefused) {
    ShowMessage(kOpenFailedMessage);
    return 0;
  }
  return 1;
}

}  // namespace qrv
