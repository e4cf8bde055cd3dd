#pragma once
// The numbered error conditions reported by the file services. Callers tell
// these numbers apart; anything else reaches the desktop's error trap.

#include <string>
#include <utility>

enum class DosError : int {
  kNone = 0,
  kInternal = 51,  // anything the table below does not name
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIo = 57,
  kFileExists = 58,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMedia = 72,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

inline int ErrorNumber(DosError error) {
  return static_cast<int>(error);
}

// A value or the error that prevented it.
template <typename T>
struct Result {
  T value{};
  DosError error = DosError::kNone;

  bool ok() const { return error == DosError::kNone; }
  static Result Fail(DosError e) { return Result{T{}, e}; }
};
