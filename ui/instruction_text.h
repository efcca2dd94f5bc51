// The text of the main dialog's instructions box: seven paragraphs. Most are set apart by an
// empty line; paragraph 5 sits between two lines that hold a single blank. No line break
// follows the last paragraph.
#pragma once

namespace qrv {

inline constexpr const char kInstructionText[] =
    "*** Read these IMPORTANT instructions ***"
    "\r\n\r\n"
    "Make sure that Quorvath is shut down before using this utility!"
    "\r\n\r\n"
    "This program corrects injury ratings for some combined players on the zt2019_v11 season "
    "download.  This program can also correct zt2019_v11 players imported to other season "
    "databases."
    "\r\n\r\n"
    "You can run this program even if you have made changes after the season disk was "
    "installed.  For example, if you have drafted new rosters or made trades, this program "
    "will still find the players and correct them properly.  You can also run this program "
    "even if you've already started a season."
    "\r\n \r\n"
    "If you accidentally select a database that does not have any zt2019_v11 players in it, no "
    "harm will be done.  This program makes sure that the players match before changing any "
    "of their ratings."
    "\r\n \r\n"
    "This utility only needs to be run once per database, but if you don't remember whether a "
    "certain database has already been corrected, it's ok to run it multiple times on that "
    "season database just to be safe."
    "\r\n\r\n"
    "If you have installed more than one copy of the zt2019_v11 season download into "
    "different QRV databases, make sure to run this utility on each database including ones "
    "that zt2019_v11 players were imported to.";

}  // namespace qrv
