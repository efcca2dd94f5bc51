// Where the minimised main dialog draws its icon.
#pragma once

namespace qrv {

struct IconOrigin {
  int x;
  int y;
};

// The top-left corner at which an icon of icon_width x icon_height is drawn in a client area
// of client_width x client_height: centred, with one pixel added before halving, and each
// halving truncated toward zero (so a client area smaller than the icon gives a negative
// origin rounded toward 0, not down).
constexpr IconOrigin CenteredIconOrigin(int client_width, int client_height, int icon_width,
                                        int icon_height) {
  return {(client_width - icon_width + 1) / 2, (client_height - icon_height + 1) / 2};
}

}  // namespace qrv
