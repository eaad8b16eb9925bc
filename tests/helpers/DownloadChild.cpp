// The child process of the kill-loop test (tests/content/WebRequestDownloadKillTest.cpp):
// one resumable download in a fresh engine, to its end or until it is killed.
// Usage: arbo_download_child <URL base> <folder> <file name>; exits 0 when the file is whole.
#include <chrono>
#include <thread>

#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Runtime.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Engine::Runtime runtime;
  WebRequestDownload download(argv[1]);
  download.Start(argv[2], argv[3], 0, nullptr, nullptr, 0);
  while (!download.isDone()) {
    runtime.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return download.errorCode.load() == ErrorCodeEnum::None ? 0 : 1;
}
