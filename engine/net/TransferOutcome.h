#pragma once
#include <map>
#include <string>

#include "engine/core/EnumNames.h"

namespace Engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

constexpr auto EnumNamesOf(WebRequestResult) {
  using enum WebRequestResult;
  return EnumTable<WebRequestResult>({{InProgress, "InProgress"},
                                      {Success, "Success"},
                                      {ConnectionError, "ConnectionError"},
                                      {ProtocolError, "ProtocolError"},
                                      {DataProcessingError, "DataProcessingError"}});
}

// Why a transfer was stopped before its natural end; None when it was not.
enum class WebRequestStop {
  None,
  Aborted,            // Abort, the request destroyed, or the runtime's teardown
  Timeout,            // the whole transfer took longer than `timeout`
  ResponseTimeout,    // no response headers within `responseTimeoutMilliseconds`
  InactivityTimeout,  // no bytes for `inactivityTimeoutMilliseconds`
  BodyTooLarge,       // the body passed `maxBodyBytes`
};

// Response headers by lower-case name; repeated headers are joined with ", ".
using WebHeaders = std::map<std::string, std::string>;

// What a transfer ended with.
struct TransferOutcome {
  WebRequestResult result = WebRequestResult::InProgress;
  long responseCode = 0;
  std::string error;
  WebHeaders headers;
  WebRequestStop stop = WebRequestStop::None;
  bool responded = false;  // the final response's headers arrived
};

}  // namespace Engine
