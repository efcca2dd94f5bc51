// A folder of its own for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <system_error>

namespace qrv::testing {

class TempFolder {
 public:
  // A new folder under the system's temporary folder. Its name is random, and the folder is
  // made only where nothing of that name exists (the check and the making are one step), so
  // tests running at once, in this process or in others, never share a folder or remove
  // another's.
  TempFolder() {
    static std::random_device random;
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    for (;;) {
      const std::uint64_t name = (std::uint64_t{random()} << 32) ^ random();
      path_ = parent / ("qrv-" + std::to_string(name));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) return;
      if (error) {
        // Without a folder no test of this program can run.
        std::fprintf(stderr, "cannot make a folder in %s: %s\n", parent.string().c_str(),
                     error.message().c_str());
        std::abort();
      }
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The folder as a location's folder text (no trailing separator), and `name` inside it,
  // both the platform's way.
  std::string folder() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // The folder, or `name` inside it, written the Windows way: with backslashes.
  std::string WindowsPath(const std::string& name = "") const {
    std::string text = (name.empty() ? path_ : path_ / name).string();
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }

  // Writes `bytes` to the file `name` (subfolders made as needed); its full path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Every regular file directly in `folder`, by name, with its bytes.
using Files = std::map<std::string, std::string>;

inline Files FilesIn(const std::filesystem::path& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace qrv::testing
