// Our INI reader against the platform's own profile reading: on a corpus of settings files,
// every key of every file must give the same text through both.
#include "platform/win32/private_profile.h"

#include <gtest/gtest.h>
#include <windows.h>
#undef GetProfileString

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "locations/game_settings.h"
#include "platform/ini_reader.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

// One settings file of the corpus. HandWrittenFiles and RandomFiles build these, and CompareCorpus
// writes each to disk for the platform and hands the same bytes to IniText.
struct CorpusFile {
  // Without the ".ini", which CompareCorpus adds when it writes the file; a failure message starts
  // with this name.
  std::string name;
  // The exact contents, line ends included. A random file may hold NUL bytes, so the length of the
  // string counts, not a terminator.
  std::string bytes;
};

// Puts `end` after every line, the last one too. The "-noend" files rely on this when they cut the
// final two bytes off again.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Files of the forms the game and people write, each with CR LF and with LF only.
std::vector<CorpusFile> HandWrittenFiles() {
  // Each form is a name and its lines without line ends. A bare name such as PlayerPath1 under "no
  // equals" must not get a value on a later line of the same section: Wine would hide that value
  // and the comparison would report a difference.
  const std::vector<std::pair<std::string, std::vector<std::string>>> forms = {
      {"game",
       {"[Options]", "Sound=1", "[Locations]", "PlayerPath1=C:\\Quorvath\\Db1\\",
        "PlayerPath2=C:\\Quorvath\\Db 2", "PlayerPath3=", "PlayerPath10=D:\\Leagues\\zt2019"}},
      {"blanks",
       {"  [Locations]  ", "\tPlayerPath1 = C:\\Db1 ", "PlayerPath2\t=\tC:\\Db 2\t",
        "   PlayerPath3=   ", " \x0B\x0C PlayerPath4 \x1A= v\x1A", "PlayerPath5 =x y  z"}},
      {"quotes",
       {"[Locations]", "PlayerPath1=\"C:\\Db 1\"", "PlayerPath2='C:\\Db2'", "PlayerPath3=\"",
        "PlayerPath4=\"\"", "PlayerPath5=\"a'", "PlayerPath6= \"spaced\" ", "PlayerPath7=\"\"a\"\"",
        "PlayerPath8='", "PlayerPath9=\"abc", "PlayerPath10=abc\""}},
      {"no equals",
       {"[Locations]", "PlayerPath1", "just words", "PlayerPath2=C:\\Db2", "[Broken", "[Half=1",
        "PlayerPath3=ok"}},
      {"semicolons",
       {"; settings", "[Locations]", ";PlayerPath1=C:\\Commented", "PlayerPath1=C:\\Db1",
        "  ; PlayerPath2=x", "PlayerPath3=a;b", "#PlayerPath4=hash"}},
      {"duplicates",
       {"[Locations]", "PlayerPath1=first", "PlayerPath1=second", "playerpath1=third", "[Other]",
        "k=1", "[LOCATIONS]", "PlayerPath1=again", "PlayerPath2=only here", "[Other]", "k=2",
        "j=3"}},
      {"case",
       {"[locations]", "PLAYERPATH1=C:\\UPPER", "playerpath2=c:\\lower", "PlAyErPaTh3=MiXeD"}},
      {"sections",
       {"k0=before any section", "[]", "k1=nameless", "[a]b]", "k2=bracket", "[c] tail", "k3=tail",
        "[ Spaced ]", "k4=spaced", "[x]=y", "k5=v"}},
      {"lone CR", {"[Locations]", "PlayerPath1=C:\\Db1\rPlayerPath2=C:\\Db2", "x=1\r"}},
      {"separators",
       {"[Locations]", "PlayerPath1==C:\\Db", "PlayerPath2 = a = b", "=novalue", " = blank",
        "PlayerPath3=C:\\Db=x"}},
  };
  std::vector<CorpusFile> files;
  // Four files come from each form, differing only in their line ends, so the ten forms give forty
  // files.
  for (const auto& [name, lines] : forms) {
    files.push_back({name + "-crlf", Lines(lines, "\r\n")});
    files.push_back({name + "-lf", Lines(lines, "\n")});
    files.push_back({name + "-cr", Lines(lines, "\r")});
    // The last line stops at the end of the file with no line end: the "\r\n" that Lines put there
    // is two bytes, hence the - 2.
    files.push_back(
        {name + "-noend", Lines(lines, "\r\n").substr(0, Lines(lines, "\r\n").size() - 2)});
  }
  // The lengths lie around the points where PrivateProfileReader moves to a larger buffer. It
  // accepts a result only if length + 2 < size: the quoted PlayerPath2 of 509 characters fits the
  // first 512 bytes (511 < 512), while 510 needs 1024. Likewise 1021 still fits 1024 and 1022 does
  // not. PlayerPath1 is three characters longer than the listed length and PlayerPath3 two
  // shorter, so they cross the same limits at other entries.
  for (const std::size_t length : {500u, 509u, 510u, 511u, 1021u, 1022u, 1023u, 5000u, 70000u}) {
    const std::string value(length, 'v');
    files.push_back({"long-" + std::to_string(length),
                     "[Locations]\r\nPlayerPath1=C:\\" + value + "\r\nPlayerPath2=\"" + value +
                         "\"\r\nPlayerPath3='" + value.substr(2) + "'\r\n"});
  }
  return files;
}

// Files of random lines from the same pieces, with random line ends and binary bytes.
std::vector<CorpusFile> RandomFiles(int count) {
  // PlayerPath3 stands here only without '='. A second piece giving it a value would bring in the
  // known difference between Wine and our reader and fail the comparison.
  const std::vector<std::string> pieces = {"[Locations]",
                                           "[locations]",
                                           "[Other]",
                                           " [ Locations ] ",
                                           "PlayerPath1=C:\\Db1",
                                           "PlayerPath2 = \"D:\\Db 2\" ",
                                           "playerpath1=dup",
                                           "PlayerPath3",
                                           ";PlayerPath4=x",
                                           "PlayerPath5='q'",
                                           "=",
                                           "[",
                                           "]",
                                           "[x",
                                           "k=v=w",
                                           "\x1A",
                                           "PlayerPath6=\x80\xE9\xFF",
                                           "PlayerPath7=\t",
                                           "",
                                           "  ",
                                           "PlayerPath8=a\x01z",
                                           "[\xC4]",
                                           "\xE4=umlaut"};
  // The doubled ends put blank lines between the pieces. A CR alone is left to the hand-written
  // "-cr" and "lone CR" files.
  const std::vector<std::string> ends = {"\r\n", "\n", "\n\n", "\r\n\r\n"};
  // The fixed seed, with plain % instead of a library distribution, gives the same files on every
  // run and with every standard library, so a failing "random-17" can be built again.
  std::mt19937 random(2019);
  std::vector<CorpusFile> files;
  for (int i = 0; i < count; ++i) {
    std::string bytes;
    // From 1 to 30 lines.
    const int lines = 1 + static_cast<int>(random() % 30);
    for (int line = 0; line < lines; ++line) {
      std::string text = pieces[random() % pieces.size()];
      if (random() % 6 == 0) {
        // A binary byte somewhere in the line; never one that makes a byte-order mark.
        const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        char byte = static_cast<char>(random() % 256);
        // A CR or LF would split the line in two, so it becomes another control byte. NUL is let
        // through, which is why Lookups cuts names with UpToNul.
        if (byte == '\r' || byte == '\n') byte = '\x02';
        text.insert(at, 1, byte);
      }
      bytes += text + ends[random() % ends.size()];
    }
    // A file whose first byte could begin a byte-order mark gets an empty line in front, since the
    // platform might otherwise read the whole file in another encoding. Only the first byte is
    // tested, which also covers marks whose later bytes come from other pieces. A file of one byte
    // is just a line end and needs no test.
    if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xEF ||
                              static_cast<unsigned char>(bytes[0]) == 0xFF ||
                              static_cast<unsigned char>(bytes[0]) == 0xFE)) {
      bytes.insert(0, "\r\n");
    }
    files.push_back({"random-" + std::to_string(i), bytes});
  }
  return files;
}

// The platform's reader gets names as C strings, which end at the first NUL, while IniText gets
// the whole std::string. Cutting first makes both look up the same name. Without a NUL, find gives
// npos and the text stays whole.
std::string UpToNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

// What to look up in a file: every section and key name that any line could stand for.
std::vector<std::pair<std::string, std::string>> Lookups(const std::string& bytes) {
  // These names are looked up in every file, even where they do not occur, so missing sections and
  // keys are compared too. The sets drop exact repeats only: "PlayerPath1" and "playerpath1" both
  // stay, which tests the matching of case.
  std::set<std::string> sections = {"", "Locations", "Other"};
  std::set<std::string> keys = {"PlayerPath1", "PlayerPath2", "PlayerPath3", "k"};
  std::size_t start = 0;
  // With start = end + 1 the loop ends once a line has reached the end of the bytes. CR LF counts
  // as two ends with an empty line between them, which adds nothing but the empty key.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    const std::size_t open = line.find('[');
    // The last ']' is taken, so "[a]b]" gives the section "a]b" and "[c] tail" gives "c". Blanks
    // inside the brackets stay in the name.
    const std::size_t close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      sections.insert(UpToNul(line.substr(open + 1, close - open - 1)));
    }
    // Without '=' the whole line becomes a key, and so does a section header. Such unlikely names
    // are wanted: both readers must agree on them as well.
    keys.insert(UpToNul(line.substr(0, line.find('='))));
  }
  std::vector<std::pair<std::string, std::string>> lookups;
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      // The empty key, from blank lines and lines that start with '=', is not looked up; the empty
      // section is.
      if (!key.empty()) lookups.emplace_back(section, key);
    }
  }
  return lookups;
}

// Makes text fit for a failure message: bytes outside printable ASCII appear as hex, such as \xE4,
// and anything over 200 characters is cut.
std::string Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // As a signed char, 0xE4 would be negative, and %02X would print it as FFFFFFE4.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown.size() > 200 ? shown.substr(0, 200) + "..." : shown;
}

// The lookups of the corpus through both readers: how many differ. *lookups_done counts
// the lookups, *values_found those for which the platform found a value, so that a corpus
// read as nothing but empty values does not pass unnoticed.
int CompareCorpus(const std::vector<CorpusFile>& corpus, int* lookups_done, int* values_found) {
  testing::TempFolder folder;
  int differences = 0;
  for (const CorpusFile& file : corpus) {
    folder.Write(file.name + ".ini", file.bytes);
    // The reader gets the full path, because the platform looks for a bare file name in the
    // Windows folder.
    PrivateProfileReader platform(folder.WindowsPath(file.name + ".ini"));
    const IniText ours(file.bytes);
    for (const auto& [section, key] : Lookups(file.bytes)) {
      ++*lookups_done;
      // A missing key and an empty value both read as "", so the comparison cannot tell them
      // apart.
      const std::string expected = platform.GetProfileString(section.c_str(), key.c_str());
      const std::string actual = ours.GetValue(section, key);
      if (!expected.empty()) ++*values_found;
      if (actual != expected) {
        ++differences;
        // This records a failure without leaving the function, so one run lists every difference.
        ADD_FAILURE() << file.name << " [" << Shown(section) << "] " << Shown(key)
                      << ": platform \"" << Shown(expected) << "\", ours \"" << Shown(actual)
                      << "\"";
      }
    }
  }
  return differences;
}

// CompareCorpus adds to the counters and never resets them, so each test starts its own at zero.
TEST(PrivateProfileDifferential, HandWrittenFilesReadAlike) {
  int lookups = 0;
  int found = 0;
  EXPECT_EQ(CompareCorpus(HandWrittenFiles(), &lookups, &found), 0);
  EXPECT_GT(found, 0);
  std::printf("hand-written corpus: %zu files, %d lookups, %d values found\n",
              HandWrittenFiles().size(), lookups, found);
}

TEST(PrivateProfileDifferential, RandomFilesReadAlike) {
  int lookups = 0;
  int found = 0;
  EXPECT_EQ(CompareCorpus(RandomFiles(300), &lookups, &found), 0);
  EXPECT_GT(found, 0);
  std::printf("random corpus: 300 files, %d lookups, %d values found\n", lookups, found);
}

// The one known difference. Windows takes a line without '=' as no key, and so do we; Wine
// takes it as a key without a value, which then hides a later line of the same key. The test
// runs under Wine, so the platform gives Wine's empty value; the key after them shows that
// the platform did read the file.
TEST(PrivateProfileDifferential, ALineWithoutEqualsHidesALaterKeyOnlyUnderWine) {
  testing::TempFolder folder;
  const std::string bytes =
      "[Locations]\r\nPlayerPath1\r\nPlayerPath1=C:\\Db1\r\nPlayerPath2=C:\\Db2\r\n";
  folder.Write("bare.ini", bytes);
  PrivateProfileReader platform(folder.WindowsPath("bare.ini"));
  // Our reader passes over the bare line and finds the value on the next one.
  EXPECT_EQ(IniText(bytes).GetValue("Locations", "PlayerPath1"), "C:\\Db1");
  const std::string wine_value_of_the_bare_key = "";
  EXPECT_EQ(platform.GetProfileString("Locations", "PlayerPath1"), wine_value_of_the_bare_key);
  EXPECT_EQ(platform.GetProfileString("Locations", "PlayerPath2"), "C:\\Db2");
}

// The lengths run from 509 to 513, then 1536 and 100000. Only 509 fits the first buffer of 512.
// 1536 is too long for 1024 and is read with 2048; 100000 takes the ninth buffer, of 131072 bytes.
TEST(PrivateProfileReader, ReadsValuesLongerThanAnyFirstBufferWhole) {
  testing::TempFolder folder;
  std::string ini = "[Locations]\r\n";
  std::vector<std::string> values;
  for (const unsigned long length :
       {PrivateProfileReader::kFirstBufferSize - 3, PrivateProfileReader::kFirstBufferSize - 2,
        PrivateProfileReader::kFirstBufferSize - 1, PrivateProfileReader::kFirstBufferSize,
        PrivateProfileReader::kFirstBufferSize + 1, 3 * PrivateProfileReader::kFirstBufferSize,
        100000ul}) {
    values.push_back(std::string(length, 'p'));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    ini += "Plain" + std::to_string(i) + "=" + values[i] + "\r\n";
    // The same value in quotes, for the case where a cut value comes back as size - 2 instead of
    // size - 1.
    ini += "Quoted" + std::to_string(i) + "=\"" + values[i] + "\"\r\n";
  }
  folder.Write("long.ini", ini);
  PrivateProfileReader reader(folder.WindowsPath("long.ini"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(reader.GetProfileString("Locations", ("Plain" + std::to_string(i)).c_str()),
              values[i])
        << values[i].size();
    EXPECT_EQ(reader.GetProfileString("Locations", ("Quoted" + std::to_string(i)).c_str()),
              values[i])
        << values[i].size();
  }
  // A file that does not exist gives the empty default that the reader passes to the platform, not
  // an error.
  PrivateProfileReader missing(folder.WindowsPath("missing.ini"));
  EXPECT_EQ(missing.GetProfileString("Locations", "PlayerPath1"), "");
}

// The settings file and database folders as the utility reads them on Windows.
TEST(PrivateProfileReader, LoadsTheLocationSlotsThroughThePlatform) {
  testing::TempFolder game;
  game.Write("Db1/VER", "\x0B");
  game.Write("Db2/VER", "\x0A");
  std::string legacy(248398, 'x');
  // The banner fills the last eight bytes of the file: 248390 + 8 = 248398.
  legacy.replace(248390, 8, "ver 3.04");
  game.Write("Db3/VER", "\x0B");
  game.Write("Db3/PLYR200", legacy);
  game.Write("Db4/VER", "\x0B");
  // The four paths are written in different ways: with a trailing backslash, twice without one,
  // and in quotes with blanks around them.
  const std::string ini = "[Locations]\r\nPlayerPath1=" + game.WindowsPath("Db1") +
                          "\\\r\nPlayerPath2=" + game.WindowsPath("Db2") +
                          "\r\nPlayerPath3=" + game.WindowsPath("Db3") + "\r\nPlayerPath4 = \"" +
                          game.WindowsPath("Db4") + "\\\" \r\n";
  game.Write("baseball.ini", ini);

  // Another process holds Db3's VER open: its PLYR200 banner says version 4.
  const HANDLE holder = CreateFileA(game.WindowsPath("Db3\\VER").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle shares reading only, so until CloseHandle any attempt to open this VER for writing
  // is refused. Load has to run in between, and without the handle the test would not show what it
  // is for, so it stops here.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  PrivateProfileReader reader(game.WindowsPath("baseball.ini"));
  GameSettings settings;
  settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
  CloseHandle(holder);
  // Db1 and Db4 count; Db2, with its other VER byte, and Db3 do not.
  EXPECT_EQ(settings.CountLocations(), 2);
  EXPECT_EQ(settings.LocationFolder(0), game.WindowsPath("Db1"));
  // Slots count from 0 and the keys from 1, so PlayerPath4 is slot 3. The folder comes back
  // without its quotes, blanks and trailing backslash.
  EXPECT_EQ(settings.LocationFolder(3), game.WindowsPath("Db4"));
}

TEST(PrivateProfileReader, BadOrLargeSettingsFilesLoadWithoutFailing) {
  testing::TempFolder game;
  game.Write("Db1/VER", "\x0B");
  game.Write("empty.ini", "");
  // A fixed seed, so binary.ini holds the same megabyte of bytes on every run.
  std::mt19937 random(5);
  std::string binary(1 << 20, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  game.Write("binary.ini", binary);
  // A large file, read whole: its one Locations key comes after megabytes of other lines.
  std::string huge = "[Other]\r\n";
  while (huge.size() < (16u << 20)) huge += "SomeKey" + std::to_string(huge.size()) + "=x\r\n";
  // Each filler key is named after the size of the text so far, beginning with SomeKey9 after the
  // nine bytes of the header. The size only grows, so no name repeats.
  game.Write("huge.ini", huge + "[Locations]\r\nPlayerPath1=" + game.WindowsPath("Db1") + "\r\n");
  for (const char* name : {"missing.ini", "empty.ini", "binary.ini", "huge.ini"}) {
    PrivateProfileReader reader(game.WindowsPath(name));
    GameSettings settings;
    // None of the files is expected to fill this slot, and the counts below leave it out, so an
    // old value must not outlast Load.
    settings.location_slots[7] = "left over";
    settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
    // The name is compared as a std::string, because == on two char pointers would compare
    // addresses.
    EXPECT_EQ(settings.CountLocations(), std::string(name) == "huge.ini" ? 1 : 0) << name;
  }
}

}  // namespace
}  // namespace qrv
