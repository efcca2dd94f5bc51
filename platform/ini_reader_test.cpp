// Our INI reader: the rules it reads settings files by, case by case, and reading a file.
#include "platform/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

// One lookup: the text of an INI file, the section and key asked of it, and the value that must
// come back.
struct LookupCase {
  const char* name;
  // A std::string rather than a C string, because some rows hold a NUL byte. Those rows pass their
  // length, as a plain literal would be cut at the NUL: in "[L]\nk=ab\0cd\n" a length of 11 keeps
  // everything up to "cd".
  std::string file;
  const char* section;
  const char* key;
  // Empty both for a missing section or key and for a key whose value is empty, since GetValue
  // answers them alike. The "empty value" row tells them apart with a second k=later, which would
  // show if the first, empty k were passed over.
  std::string expected;
};

TEST(IniText, ReadsKeysAsWindowsReadsThem) {
  const LookupCase cases[] = {
      {"the game's form", "[Locations]\r\nPlayerPath1=C:\\Games\\Db1\r\n", "Locations",
       "PlayerPath1", "C:\\Games\\Db1"},
      {"LF only", "[Locations]\nPlayerPath1=C:\\Db\n", "Locations", "PlayerPath1", "C:\\Db"},
      {"CR only", "[Locations]\rPlayerPath1=C:\\Db\r", "Locations", "PlayerPath1", "C:\\Db"},
      {"no line end at all", "[Locations]\nPlayerPath1=C:\\Db", "Locations", "PlayerPath1",
       "C:\\Db"},
      {"blanks around everything", " \t[Locations]  \r\n  PlayerPath1 \t=  C:\\My Db \t\r\n",
       "Locations", "PlayerPath1", "C:\\My Db"},
      {"control bytes trimmed", "[L]\nk=\x0B\x0C\x1A v \x1A\x0B\n", "L", "k", "v"},
      {"blanks of the lookup ignored", "[L]\nk=v\n", " L ", " k\t", "v"},
      {"case of names", "[lOCATIONS]\nplayerpath1=x\n", "Locations", "PLAYERPATH1", "x"},
      {"value case kept", "[L]\nk=MiXeD\n", "L", "k", "MiXeD"},
      {"missing key", "[L]\nk=v\n", "L", "other", ""},
      {"missing section", "[L]\nk=v\n", "M", "k", ""},
      {"key of another section", "[M]\nk=v\n[L]\nj=w\n", "L", "k", ""},
      {"empty value", "[L]\nk=\nk=later\n", "L", "k", ""},
      {"first duplicate key wins", "[L]\nk=first\nK=second\n", "L", "k", "first"},
      {"only the first of two sections", "[L]\na=1\n[M]\n[l]\nb=2\n", "L", "b", ""},
      {"first section still read", "[L]\na=1\n[M]\n[l]\na=2\n", "L", "a", "1"},
      {"line without = is no key", "[L]\nk\nk=v\n", "L", "k", "v"},
      {"split at the first =", "[L]\nk = a=b\n", "L", "k", "a=b"},
      {"; starts no comment", "[L]\n;k=v\n", "L", ";k", "v"},
      {"; line hides nothing", "[L]\n;comment\nk=v\n", "L", "k", "v"},
      {"double quotes", "[L]\nk=\"C:\\Db \"\n", "L", "k", "C:\\Db "},
      {"single quotes", "[L]\nk='v'\n", "L", "k", "v"},
      {"empty quotes", "[L]\nk=\"\"\n", "L", "k", ""},
      {"one quote stays", "[L]\nk=\"\n", "L", "k", "\""},
      {"unmatched quotes stay", "[L]\nk=\"v'\n", "L", "k", "\"v'"},
      {"quote on one side", "[L]\nk=\"v\n", "L", "k", "\"v"},
      {"only the outer pair", "[L]\nk=\"\"v\"\"\n", "L", "k", "\"v\""},
      {"blanks outside quotes trimmed", "[L]\nk=  \" v \"  \n", "L", "k", " v "},
      {"section name to the last ]", "[a]b]\nk=v\n", "a]b", "k", "v"},
      {"text after ] ignored", "[L] junk\nk=v\n", "L", "k", "v"},
      {"section name trimmed", "[ \tL \x1A]\nk=v\n", "L", "k", "v"},
      {"[ without ] is a key line", "[L]\n[x=v\n", "L", "[x", "v"},
      {"keys before any section", "k=v\n[L]\n", "", "k", "v"},
      {"NUL ends a value", std::string("[L]\nk=ab\0cd\n", 11), "L", "k", "ab"},
      {"NUL ends a name", std::string("[L]\nk\0x=v\n", 10), "L", "k", "v"},
      {"NUL ends a section name", std::string("[L\0x]\nk=v\n", 10), "L", "k", "v"},
      {"high bytes as they stand", "[L]\nk=C:\\Ligas\\A\xF1o\xFF\n", "L", "k",
       "C:\\Ligas\\A\xF1o\xFF"},
      {"a BOM sticks to the first line", "\xEF\xBB\xBF[L]\nk=v\n", "L", "k", ""},
      {"long value whole", "[L]\nk=" + std::string(100000, 'x') + "\n", "L", "k",
       std::string(100000, 'x')},
  };
  // Every row is parsed afresh, so rows may stand in any order, and a failed one is reported by
  // name without stopping the rest.
  for (const LookupCase& c : cases) {
    EXPECT_EQ(IniText(c.file).GetValue(c.section, c.key), c.expected) << c.name;
  }
}

TEST(IniText, ListsEveryKeyLineInFileOrder) {
  // The key before any section is listed with an empty section name, "nokey" gives no entry, and
  // K=2 is listed in its own spelling although a lookup of "k" would find 1.
  const IniText text("a=0\n[L]\nk=1\nnokey\nK=2\n[M]\nj=3\n");
  std::vector<std::string> listed;
  for (const IniText::Entry& entry : text.entries())
    listed.push_back(entry.section + "/" + entry.key);
  // The parentheses around the vector keep the preprocessor from splitting the macro's argument at
  // the commas inside the braces.
  EXPECT_EQ(listed, (std::vector<std::string>{"/a", "L/k", "L/K", "M/j"}));
}

TEST(IniFileReader, ReadsTheFileOnceAndMissingFilesAsEmpty) {
  testing::TempFolder folder;
  folder.Write("baseball.ini", "[Locations]\r\nPlayerPath1=C:\\Db\r\n");
  IniFileReader reader(Installed<FileLayer>::Current(), folder.WindowsPath("baseball.ini"));
  // This lookup is what loads the file, so it has to come before the rewrite below; otherwise the
  // reader would first see "changed".
  EXPECT_EQ(reader.GetProfileString("Locations", "PlayerPath1"), "C:\\Db");
  folder.Write("baseball.ini", "[Locations]\r\nPlayerPath1=changed\r\n");
  // The old value shows that the answer comes from memory and not from the file, which now
  // differs.
  EXPECT_EQ(reader.GetProfileString("Locations", "PlayerPath1"), "C:\\Db");

  // A second reader is needed, as the first already holds its text.
  IniFileReader missing(Installed<FileLayer>::Current(), folder.WindowsPath("missing.ini"));
  EXPECT_EQ(missing.GetProfileString("Locations", "PlayerPath1"), "");
}

}  // namespace
}  // namespace qrv
