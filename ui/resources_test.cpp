// The resources compiled into the players' programs, read back from the executables: of
// zt2019fix.exe the dialog templates control by control and the system-menu text; of it and
// qrvdb.exe the icon's images, no manifest, and version information of the project's version
// whose strings are free of words that make Windows treat the program as an installer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "ui/resource.h"

namespace qrv {
namespace {

// Control classes as the dialog manager's predefined class atoms name them.
constexpr int kButton = 0x80;
constexpr int kEdit = 0x81;
constexpr int kStatic = 0x82;
constexpr int kComboBox = 0x85;

// A template's name or class field: an ordinal or a text.
struct Field {
  int ordinal = -1;  // -1: a text
  std::string text;
};

struct Control {
  DWORD style, ex_style;
  int id;
  Field control_class, text;
  short x, y, cx, cy;
};

struct Template {
  bool extended;
  DWORD style, ex_style;
  short x, y, cx, cy;
  std::string caption, font;
  WORD point_size;
  std::vector<Control> controls;
};

// Reads the little-endian template in [data, data + size) field by field.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, DWORD size) : data_(data), size_(size) {}

  template <typename T>
  T Read() {
    T value{};
    if (at_ + sizeof(T) <= size_) std::memcpy(&value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  Field ReadField() {
    Field field;
    const WORD first = Read<WORD>();
    if (first == 0xFFFF) {
      field.ordinal = Read<WORD>();
    } else {
      for (WORD c = first; c != 0; c = Read<WORD>()) field.text.push_back(static_cast<char>(c));
    }
    return field;
  }
  std::string ReadText() { return ReadField().text; }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  bool overrun() const { return at_ > size_; }

 private:
  const BYTE* data_;
  DWORD size_;
  std::size_t at_ = 0;
};

Template ParseTemplate(const BYTE* data, DWORD size) {
  TemplateReader reader(data, size);
  Template t{};
  const WORD version = reader.Read<WORD>();
  const WORD signature = reader.Read<WORD>();
  t.extended = version == 1 && signature == 0xFFFF;
  WORD count;
  if (t.extended) {
    reader.Read<DWORD>();  // help id
    t.ex_style = reader.Read<DWORD>();
    t.style = reader.Read<DWORD>();
  } else {
    t.style = MAKELONG(version, signature);
    t.ex_style = reader.Read<DWORD>();
  }
  count = reader.Read<WORD>();
  t.x = reader.Read<short>();
  t.y = reader.Read<short>();
  t.cx = reader.Read<short>();
  t.cy = reader.Read<short>();
  reader.ReadField();  // menu
  reader.ReadField();  // window class
  t.caption = reader.ReadText();
  if (t.style & DS_SETFONT) {
    t.point_size = reader.Read<WORD>();
    if (t.extended) {
      reader.Read<WORD>();  // weight
      reader.Read<BYTE>();  // italic
      reader.Read<BYTE>();  // character set
    }
    t.font = reader.ReadText();
  }
  for (WORD i = 0; i < count; ++i) {
    reader.AlignToDword();
    Control c{};
    if (t.extended) {
      reader.Read<DWORD>();  // help id
      c.ex_style = reader.Read<DWORD>();
      c.style = reader.Read<DWORD>();
    } else {
      c.style = reader.Read<DWORD>();
      c.ex_style = reader.Read<DWORD>();
    }
    c.x = reader.Read<short>();
    c.y = reader.Read<short>();
    c.cx = reader.Read<short>();
    c.cy = reader.Read<short>();
    c.id = t.extended ? static_cast<int>(reader.Read<DWORD>()) : reader.Read<short>();
    c.control_class = reader.ReadField();
    c.text = reader.ReadField();
    const WORD extra = reader.Read<WORD>();
    for (WORD b = 0; b < extra; ++b) reader.Read<BYTE>();
    t.controls.push_back(c);
  }
  EXPECT_FALSE(reader.overrun());
  return t;
}

// The resource `id` of `type` in `module`, or nothing.
std::vector<BYTE> Resource(HMODULE module, LPCSTR type, int id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

// An executable under test, loaded as data only: none of its code runs.
class LoadedProgram {
 public:
  explicit LoadedProgram(const char* path)
      : module_(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~LoadedProgram() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  LoadedProgram(const LoadedProgram&) = delete;
  LoadedProgram& operator=(const LoadedProgram&) = delete;
  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

// zt2019fix.exe, loaded once for its dialogs and strings.
class ResourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_ = new LoadedProgram(QRV_ZT2019FIX_EXECUTABLE); }
  static void TearDownTestSuite() {
    delete program_;
    program_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(program_->module(), nullptr) << QRV_ZT2019FIX_EXECUTABLE; }

  static HMODULE module() { return program_->module(); }
  static Template Dialog(int id) {
    const std::vector<BYTE> data = Resource(module(), RT_DIALOG, id);
    EXPECT_FALSE(data.empty()) << "dialog " << id;
    return ParseTemplate(data.data(), static_cast<DWORD>(data.size()));
  }

  static LoadedProgram* program_;
};
LoadedProgram* ResourcesTest::program_ = nullptr;

struct ExpectedControl {
  int control_class;
  int id;
  const char* text;  // nullptr: the text field is ordinal `text_ordinal`
  int text_ordinal;
  short x, y, cx, cy;
  DWORD style;
};

void ExpectControls(const Template& t, const std::vector<ExpectedControl>& expected) {
  ASSERT_EQ(t.controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    const Control& c = t.controls[i];
    const ExpectedControl& e = expected[i];
    if (c.control_class.ordinal >= 0) {
      EXPECT_EQ(c.control_class.ordinal, e.control_class);
    } else {
      // A class given by name must name the same predefined class.
      const std::string name = AsciiLower(c.control_class.text);
      EXPECT_TRUE(e.control_class == kStatic && name == "static") << name;
    }
    EXPECT_EQ(static_cast<short>(c.id), e.id);
    if (e.text != nullptr) {
      EXPECT_EQ(c.text.ordinal, -1);
      EXPECT_EQ(c.text.text, e.text);
    } else {
      EXPECT_EQ(c.text.ordinal, e.text_ordinal);
    }
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
    EXPECT_EQ(c.style, e.style) << std::hex << c.style;
    EXPECT_EQ(c.ex_style, 0u);
  }
}

// Child, visible, and for the group and tab stops the bits that start a group or stop Tab.
constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kVisibleChild | WS_GROUP | SS_LEFT | SS_CENTERIMAGE;
constexpr DWORD kDefaultButton = kVisibleChild | WS_TABSTOP | BS_DEFPUSHBUTTON;

TEST_F(ResourcesTest, MainDialogTemplate) {
  const Template t = Dialog(IDD_PATCH_DIALOG);
  EXPECT_EQ(t.style, 0x90C800C0u) << std::hex << t.style;
  EXPECT_EQ(t.ex_style, 0x00040000u) << std::hex << t.ex_style;
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 320);
  EXPECT_EQ(t.cy, 200);
  EXPECT_EQ(t.caption, "zt2019 v11 patch");
  EXPECT_EQ(t.font, "MS Sans Serif");
  EXPECT_EQ(t.point_size, 8);
  ExpectControls(t, {
                        {kButton, IDOK, "Finished", 0, 16, 172, 50, 14, kDefaultButton},
                        {kStatic, IDC_STATIC, "4.  Press this button when you have finished:", 0, 6,
                         156, 142, 12, kLabel},
                        {kButton, IDC_MAKE_CORRECTIONS, "Make corrections to the selected database",
                         0, 16, 132, 180, 14, kDefaultButton},
                        {kStatic, IDC_STATIC,
                         "3.  Press this button to make the corrections to the selected database:",
                         0, 6, 116, 221, 12, kLabel},
                        {kComboBox, IDC_DATABASE_LIST, "", 0, 16, 96, 180, 97, 0x50210103},
                        {kStatic, IDC_STATIC, "2.  Choose the QRV database to correct:", 0, 6, 80,
                         131, 12, kLabel},
                        {kEdit, IDC_INSTRUCTIONS, "", 0, 16, 20, 280, 56, 0x50A10844},
                        {kStatic, IDC_STATIC, "1.  Read about why and when to use this program:", 0,
                         6, 6, 163, 12, kLabel},
                    });
}

TEST_F(ResourcesTest, AboutBoxTemplate) {
  const Template t = Dialog(IDD_ABOUTBOX);
  EXPECT_EQ(t.style, 0x80C800C0u) << std::hex << t.style;
  EXPECT_EQ(t.ex_style, 0u);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 235);
  EXPECT_EQ(t.cy, 55);
  EXPECT_EQ(t.caption, "About zt2019 v11 patch");
  EXPECT_EQ(t.font, "MS Sans Serif");
  EXPECT_EQ(t.point_size, 8);
  ExpectControls(
      t,
      {
          {kStatic, IDC_STATIC, nullptr, IDR_MAINFRAME, 11, 17, 20, 20, kVisibleChild | SS_ICON},
          {kStatic, IDC_STATIC, "zt2019 v11 Season Patch", 0, 40, 10, 119, 8,
           kVisibleChild | WS_GROUP | SS_LEFT | SS_NOPREFIX},
          {kButton, IDOK, "OK", 0, 178, 7, 50, 14, kDefaultButton | WS_GROUP},
          {kStatic, IDC_STATIC, "Free to copy and share.  Please keep a backup of your databases.",
           0, 40, 25, 128, 19, kVisibleChild | WS_GROUP | SS_LEFT},
      });
}

TEST_F(ResourcesTest, SystemMenuText) {
  char text[64] = "";
  EXPECT_EQ(LoadStringA(module(), IDS_ABOUTBOX, text, sizeof(text)), 26);
  EXPECT_STREQ(text, "&About zt2019 v11 patch...");
}

// A program's icon: square images of the sizes given, each of `bits` bits a pixel (4: 16
// colours, 32: true colour with alpha).
struct IconImages {
  std::vector<int> sizes;  // ascending
  int bits;
};
// The utility's icon: a 32 and a 16 pixel image of 16 colours. qrvdb's own: 48, 32, 24 and 16
// pixels in true colour.
const IconImages kUtilityIcon{{16, 32}, 4};
const IconImages kToolIcon{{16, 24, 32, 48}, 32};

void ExpectTheIcon(HMODULE module, const IconImages& expected) {
  const std::vector<BYTE> group = Resource(module, RT_GROUP_ICON, IDR_MAINFRAME);
  ASSERT_GE(group.size(), 6u);
  // GRPICONDIR: reserved, type 1, count; then 14-byte entries.
  const WORD count = MAKEWORD(group[4], group[5]);
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = group.data() + 6 + 14 * i;
    EXPECT_EQ(entry[0], entry[1]) << "square";
    // The colour count is 0 in the directory for 256 colours and more.
    EXPECT_EQ(entry[2], expected.bits == 4 ? 16 : 0) << "colours";
    EXPECT_EQ(MAKEWORD(entry[6], entry[7]), expected.bits) << "bits per pixel";
    sizes.push_back(entry[0]);
    // The image itself: an uncompressed bitmap of the size the directory names, twice as high
    // for its mask, which Windows XP shows as well as later versions do.
    const std::vector<BYTE> image = Resource(module, RT_ICON, MAKEWORD(entry[12], entry[13]));
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof(header));
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER)) << "a bitmap, not a compressed image";
    EXPECT_EQ(header.biWidth, entry[0]);
    EXPECT_EQ(header.biHeight, 2 * entry[0]);
    EXPECT_EQ(header.biBitCount, expected.bits);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, expected.sizes);
}

BOOL CALLBACK CountResource(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The version information of the program at `path`: the project's version, in numbers and
// in text, and strings that name no installer.
void ExpectVersionInformation(const char* path, const std::string& original_filename) {
  std::vector<char> info(GetFileVersionInfoSizeA(path, nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  ASSERT_GE(fixed_size, sizeof(VS_FIXEDFILEINFO));
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, QRV_EXPECTED_VERSION);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  const char* const names[] = {"FileDescription", "FileVersion",      "InternalName",
                               "LegalCopyright",  "OriginalFilename", "ProductName",
                               "ProductVersion",  "CompanyName",      "Comments"};
  const char* const forbidden[] = {"install", "setup", "update", "upgrade", "patch"};
  int found = 0;
  std::map<std::string, std::string> values;
  for (const char* name : names) {
    const std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
      continue;
    }
    ++found;
    values[name] = value;
    const std::string lower = AsciiLower(value);
    for (const char* word : forbidden) {
      EXPECT_EQ(lower.find(word), std::string::npos) << name << ": " << value;
    }
  }
  EXPECT_GE(found, 5);
  EXPECT_EQ(values["OriginalFilename"], original_filename);
  EXPECT_EQ(values["FileVersion"], QRV_EXPECTED_VERSION);
  EXPECT_EQ(values["ProductVersion"], QRV_EXPECTED_VERSION);
}

TEST(ProgramResourcesTest, BothProgramsCarryTheIconVersionInformationAndNoManifest) {
  const struct {
    const char* path;
    const char* file_name;
    const IconImages& icon;
  } programs[] = {
      {QRV_ZT2019FIX_EXECUTABLE, "zt2019fix.exe", kUtilityIcon},
      {QRV_QRVDB_EXECUTABLE, "qrvdb.exe", kToolIcon},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.path);
    const LoadedProgram loaded(program.path);
    ASSERT_NE(loaded.module(), nullptr);
    ExpectTheIcon(loaded.module(), program.icon);
    // Without any manifest Windows treats the program as a legacy one: no elevation, and file
    // virtualization stays on, so it sees the same database files as the game.
    int manifests = 0;
    EnumResourceNamesA(loaded.module(), RT_MANIFEST, CountResource,
                       reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(manifests, 0);
    ExpectVersionInformation(program.path, program.file_name);
  }
}

}  // namespace
}  // namespace qrv
