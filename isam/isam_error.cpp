// The engine's error texts, made from the one list of codes in isam_error.h.
#include "isam/isam_error.h"

namespace qrv {

const char* IsamErrorText(std::int16_t code) {
  // Made from the list, so that two codes with one number do not compile (duplicate case).
  switch (code) {
#define QRV_ISAM_ERROR_CASE(name, number, text) \
  case name:                                    \
    return text;
    QRV_ISAM_ERRORS(QRV_ISAM_ERROR_CASE)
#undef QRV_ISAM_ERROR_CASE
  }
  return "unknown error";
}

IsamError IsamErrorFromFile(FileResult result) {
  switch (result) {
    case FileResult::kOk:
      return kIsamOk;
    case FileResult::kNotFound:
      return kIsamNotFound;
    case FileResult::kExists:
      return kIsamExists;
    case FileResult::kLocked:
      return kIsamOpenConflict;
    case FileResult::kDenied:
      return kIsamDenied;
    case FileResult::kNoSpace:
      return kIsamNoSpace;
    case FileResult::kFailed:
      break;
  }
  return kIsamIoError;
}

}  // namespace qrv
