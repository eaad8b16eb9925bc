#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/net/DownloadHandler.h"

namespace Engine {

// Hands a transfer to the caller as it happens, on the request's worker thread: the
// response (status, declared length or -1, headers) before the body, each piece of
// the body as it arrives, and the outcome at the end. A slot that answers false ends
// the request with DataProcessingError "Refused by the download handler". Empty slots
// accept everything. Subclass DownloadHandler instead for a handler with state.
class DownloadHandlerScript final : public DownloadHandler {
 public:
  using ResponseSlot = std::function<bool(long responseCode, int64_t contentLength, const WebHeaders& headers)>;
  using DataSlot = std::function<bool(const uint8_t* data, size_t size)>;
  using CompleteSlot = std::function<void(const TransferOutcome& outcome)>;

  DownloadHandlerScript() = default;
  DownloadHandlerScript(ResponseSlot response, DataSlot data, CompleteSlot complete)
      : onResponse(std::move(response)), onData(std::move(data)), onComplete(std::move(complete)) {}

  // Set before the request is sent.
  ResponseSlot onResponse;
  DataSlot onData;
  CompleteSlot onComplete;

  bool ReceiveResponse(long responseCode, int64_t contentLength, const WebHeaders& headers,
                       std::string& error) override;
  bool Receive(const uint8_t* data, size_t size, std::string& error) override;
  void Complete(const TransferOutcome& outcome) override;
};

}  // namespace Engine
