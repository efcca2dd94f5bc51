// Installed<Seam> and ScopedUse: how the system reaches every seam. Installed<Seam>::Current()
// is the one implementation installed for the process, the platform's own unless a test or a
// tool has put another in; ScopedUse is the one way to put another in, for one scope. (The
// engine alone is handed its file layer explicitly, so that a test can give two opens two
// layers.)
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
  // returns the one installed before. Called by ScopedUse, so that every install ends.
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

// Installs `seam` for as long as it lives and puts back, at its end, whatever was installed
// before (nullptr: the default). `seam` is not owned and must outlive it. Scopes nest: each
// one ends the way it began, innermost first. Not copyable; lives on a stack or as a member
// declared after the Seam it installs.
template <typename Seam>
class ScopedUse {
 public:
  explicit ScopedUse(Seam& seam) : before_(Installed<Seam>::Use(&seam)) {}
  ~ScopedUse() { Installed<Seam>::Use(before_); }
  ScopedUse(const ScopedUse&) = delete;
  ScopedUse& operator=(const ScopedUse&) = delete;

 private:
  Seam* before_;
};

}  // namespace qrv
