/*
 * Forwards the transfer's events to optional callbacks and turns a false answer into the refusal
 * error. Overriding ReceiveResponse without calling the base means Start is not run for this
 * handler.
 */
#include "engine/net/DownloadHandlerScript.h"

namespace Engine {
namespace {
constexpr const char* kRefused = "Refused by the download handler";
}

bool DownloadHandlerScript::ReceiveResponse(long responseCode, int64_t contentLength, const WebHeaders& headers,
                                            std::string& error) {
  // The emptiness test must come first, because calling an empty std::function throws.
  if (!onResponse || onResponse(responseCode, contentLength, headers)) return true;
  error = kRefused;
  return false;
}

bool DownloadHandlerScript::Receive(const uint8_t* data, size_t size, std::string& error) {
  if (!onData || onData(data, size)) return true;
  error = kRefused;
  return false;
}

void DownloadHandlerScript::Complete(const TransferOutcome& outcome) {
  if (onComplete) onComplete(outcome);
}

}  // namespace Engine
