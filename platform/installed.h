// How every seam but the engine's file layer is reached: the one implementation installed
// for the process, which is the platform's own unless a test or a tool has put another in.
#pragma once

namespace qrv {

// Installed<Seam>::Current() is the Seam the system calls. Each seam's header declares the
// specialization of Default(), and exactly one implementation linked into the program
// defines it: the platform's (or the chosen binding's) object of that seam.
template <typename Seam>
class Installed {
 public:
  Installed() = delete;

  // The installed Seam, or Default() when none is.
  static Seam& Current() { return installed_ != nullptr ? *installed_ : Default(); }

  // Installs `seam` (not owned; it must outlive its use, nullptr restores Default()) and
  // returns the one installed before.
  static Seam* Use(Seam* seam) {
    Seam* before = installed_;
    installed_ = seam;
    return before;
  }

  // The platform's Seam; specialized once per seam.
  static Seam& Default();

 private:
  inline static Seam* installed_ = nullptr;
};

}  // namespace qrv
