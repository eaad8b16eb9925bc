// The partial file of a resumable download and its record: the input is the
// record's text, a NUL byte, then the partial file's bytes (no NUL: the whole input
// is the partial file and there is no record). The partial file is opened to be
// continued, its trailer read, and closed again as a stopped transfer leaves it.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/downloads/WebRequestDownload.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The URL the seeds' records name, so that their bytes are continued.
const std::string kUrl = "http://127.0.0.1/file";

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Content = WebRequestDownload::ContentDownload;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const uint8_t* partial = nul ? nul + 1 : data;
  const std::string file = ArboFuzz::ScratchDir() + "/download/file";
  const std::string temp =
      ArboFuzz::WriteScratch("download/file" + Content::TEMP_EXTENSION_NAME, partial, size - (partial - data));
  if (nul)
    ArboFuzz::WriteScratch("download/file" + Content::TEMP_EXTENSION_NAME + Content::RECORD_EXTENSION_NAME, data,
                           nul - data);
  const int64_t length = FileSize(temp);
  {
    Content content(file, kUrl, false);
    // Only bytes the file holds can be continued.
    if (content.bodyLength() > length || content.lastTimeCompletedLength > length) {
      std::fprintf(stderr, "download_trailer: %lld bytes kept of a %lld-byte partial file\n",
                   static_cast<long long>(content.bodyLength()), static_cast<long long>(length));
      std::abort();
    }
    int64_t ticks = 0;
    content.ReadLastModified(ticks);
    content.Validator();
    content.Close();
  }
  ArboFuzz::RemoveScratch("download");
  return 0;
}
