// The package queue fetching 2,000 packages of 20 KiB against curl fetching the
// same list over one connection (a --config of url/output pairs), both from one
// local server that keeps connections open as long as the client wants. The
// queue's transfers ask for no keep-alive, so curl with a new connection per
// file is printed beside it too: the floor that choice sets.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "bench/BenchFiles.h"
#include "content/downloads/AssetBundleDownloader.h"
#include "content/paths/ResourcesManifest.h"
#include "engine/core/Format.h"
#include "engine/core/Runtime.h"
#include "framework/files/CryptUtils.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

constexpr int kPackages = 2000;
constexpr uint64_t kPackageSize = 20 * 1024;

struct QueueSite {
  fs::path www = BenchDir() / "queue-www";
  fs::path out = BenchDir() / "queue-out";
  fs::path curlOut = BenchDir() / "queue-curl";
  fs::path curlConfig = BenchDir() / "queue-curl.cfg";
  std::vector<std::string> names;
  std::shared_ptr<ResourcesManifest> manifest;
  httplib::Server server;
  std::thread thread;
  std::string url;

  QueueSite() {
    const int count = ScaledCount(kPackages);
    fs::create_directories(www / "game001");
    nlohmann::json bundles = nlohmann::json::object();
    std::ofstream config(curlConfig);
    for (int i = 0; i < count; ++i) {
      const std::string name = "game001/p" + Engine::Format::Int(i);
      const fs::path file = www / name;
      WriteData(file, kPackageSize, static_cast<uint64_t>(i) + 1, false);
      bundles[name] = {{"AssetBundleName", name},
                       {"Size", kPackageSize},
                       {"Crc", static_cast<uint32_t>(*CryptUtils::CRC32FromFile(file.string()))}};
      names.push_back(name);
    }
    manifest = ResourcesManifest::LoadContent(nlohmann::json{{"Version", 1}, {"AssetBundles", bundles}}.dump());
    server.set_keep_alive_max_count(1000000);
    // Headers and body go out in separate writes: without this a kept-open
    // connection waits for the delayed acknowledgement at every request.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(30);
    server.set_mount_point("/", www.string());
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    url = "http://127.0.0.1:" + Engine::Format::Int(port) + "/";
    for (const std::string& name : names)
      config << "url = \"" << url << name << "\"\noutput = \"" << (curlOut / name).string() << "\"\n";
  }
  ~QueueSite() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
};

QueueSite& Site() {
  static QueueSite site;
  return site;
}

void BM_DownloadQueue2000Packages(benchmark::State& state) {
  QueueSite& site = Site();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(site.out);
    state.ResumeTiming();
    Engine::Runtime runtime;
    AssetBundleDownloader queue(site.url, AssetBundleDownloader::CONCURRENCE_DOWNLOAD_NUMBER);
    queue.Start((site.out / "game001").string(), site.names, site.manifest);
    // Frames as fast as they come: each package hops through the main thread once.
    while (!queue.IsDone.load()) runtime.Step();
    if (queue.IsFailed() || queue.CompleteDownloads().size() != site.names.size()) {
      state.SkipWithError("the queue failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.names.size() * kPackageSize));
}
BENCHMARK(BM_DownloadQueue2000Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// curl fetching the whole list from one config file; options go before it.
void CurlTheList(benchmark::State& state, const std::string& options) {
  QueueSite& site = Site();
  const std::string command = "curl -s --fail " + options + "--create-dirs --config " + Quoted(site.curlConfig);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(site.curlOut);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.names.size() * kPackageSize));
}

void BM_CurlTool2000Packages(benchmark::State& state) { CurlTheList(state, ""); }
BENCHMARK(BM_CurlTool2000Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlToolNewConnections2000Packages(benchmark::State& state) { CurlTheList(state, "-H 'Connection: close' "); }
BENCHMARK(BM_CurlToolNewConnections2000Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
