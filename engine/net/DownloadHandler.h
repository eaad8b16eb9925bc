#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/TransferOutcome.h"

namespace Engine {

class AssetBundle;
class PackageArchive;

// Takes in a request's body. The request calls the handler on its worker thread:
// ReceiveResponse once when the final response's headers arrived (before any body),
// Receive for each piece, then Finish when the transfer succeeded or Fail when it did
// not, then Complete with the outcome whatever it was; then Deliver on the main thread
// just before the request counts as done. Read a handler's results on the main thread
// once its request is done, or take them in Complete on the worker.
class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;
  // Each false ends the request with DataProcessingError and the error text.
  // contentLength is -1 when the response declares none (a chunked body). The default
  // calls Start with the length (0 when unknown).
  virtual bool ReceiveResponse(long responseCode, int64_t contentLength, const WebHeaders& headers,
                               std::string& error);
  virtual bool Start(long responseCode, uint64_t expectedSize, std::string& error);
  virtual bool Receive(const uint8_t* data, size_t size, std::string& error) = 0;
  virtual bool Finish(std::string& error);
  virtual void Fail() {}
  // Worker thread, once, last: the outcome as the request will show it (before Deliver).
  virtual void Complete(const TransferOutcome& /*outcome*/) {}
  virtual bool Deliver(std::string& error);
};

// Keeps the body in memory.
class DownloadHandlerBuffer : public DownloadHandler {
 public:
  bool Start(long responseCode, uint64_t expectedSize, std::string& error) override;
  bool Receive(const uint8_t* data, size_t size, std::string& error) override;

  const std::vector<uint8_t>& data() const { return mData; }
  // The body as UTF-8 text, without a leading byte-order mark.
  std::string text() const;

 protected:
  std::vector<uint8_t> mData;
};

// Writes the body to a file: to a temporary file beside it, renamed over the file once
// the whole body arrived, so a failed request leaves the file as it was. With append,
// a 206 Partial Content answer is added to the end of the file as it arrives (resuming
// a download asked with a Range header) and any other answer replaces the file.
class DownloadHandlerFile final : public DownloadHandler {
 public:
  explicit DownloadHandlerFile(std::string path, bool append = false);
  ~DownloadHandlerFile() override;

  bool Start(long responseCode, uint64_t expectedSize, std::string& error) override;
  bool Receive(const uint8_t* data, size_t size, std::string& error) override;
  bool Finish(std::string& error) override;
  void Fail() override;

  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
  bool mAppend;
  std::string mWritePath;  // the temporary file, or the file itself when appending
  std::ofstream mOut;
};

// Makes a content package of the body: checks its CRC-32 when crc is not 0, opens it
// on the worker and loads it on the main thread (AssetBundle::FromArchive).
class DownloadHandlerAssetBundle final : public DownloadHandlerBuffer {
 public:
  DownloadHandlerAssetBundle(std::string url, uint32_t crc);
  ~DownloadHandlerAssetBundle() override;

  bool Finish(std::string& error) override;
  void Fail() override;
  bool Deliver(std::string& error) override;

  // The loaded package; none until the request is done and when it failed.
  const std::shared_ptr<AssetBundle>& assetBundle() const { return mAssetBundle; }
  uint32_t crc() const { return mCrc; }

 private:
  std::string mUrl;
  uint32_t mCrc;
  std::shared_ptr<PackageArchive> mArchive;
  std::shared_ptr<AssetBundle> mAssetBundle;
};

}  // namespace Engine
