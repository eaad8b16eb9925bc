#pragma once
// How a resumable file download (WebRequestDownload) ended.
#include <cstdint>
#include <string>

#include "engine/core/EnumNames.h"

enum class ErrorCodeEnum : int32_t {
  None = 0,             // at Start, and kept on success
  Cancel = 1,           // a cancelled transfer reached its next read
  NoResponse = 2,       // the request failed, or an unusable status
  DownloadError = 3,    // receiving, reading or writing the body failed
  TimeOut = 4,          // no response, or no body bytes, within the time-out
  Abort = 5,            // Abort, a new Start over a running transfer, a 304 to a Range request
  NotFound = 6,         // status 404
  Forbidden = 7,        // status 403
  SpaceNotEnough = 8,   // never set
  UnmatchedLength = 9,  // the body's length differs from the announced one
};

constexpr auto EnumNamesOf(ErrorCodeEnum) {
  using enum ErrorCodeEnum;
  return Engine::EnumTable<ErrorCodeEnum>({{None, "None"},
                                           {Cancel, "Cancel"},
                                           {NoResponse, "NoResponse"},
                                           {DownloadError, "DownloadError"},
                                           {TimeOut, "TimeOut"},
                                           {Abort, "Abort"},
                                           {NotFound, "NotFound"},
                                           {Forbidden, "Forbidden"},
                                           {SpaceNotEnough, "SpaceNotEnough"},
                                           {UnmatchedLength, "UnmatchedLength"}});
}

// The code's name ("UnmatchedLength"); the number as text for a value outside the list.
inline std::string ToString(ErrorCodeEnum code) { return Engine::EnumNames<ErrorCodeEnum>::ToString(code); }
