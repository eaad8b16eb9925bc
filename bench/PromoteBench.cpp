// The promotion service's costs beside their floors: caching a video against curl -o
// of the same file, a cached picture against stb_image decoding it, the report queue's
// save against one store write of the same text, and a frame with the service waiting.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "engine/assets/ImageConversion.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/PlayerPrefs.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteSettings.h"
#include "promotion/PromotionTypes.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace ArboBench;
using MoreGame::PromoteManager;
namespace fs = std::filesystem;

// Folders, test video and local HTTP server shared by the benchmarks. The video is written before
// the server starts, and its size is kept to check and report the transfers.
struct PromoteSite {
  fs::path www = BenchDir() / "promote-www";
  fs::path out = BenchDir() / "promote-out";
  fs::path app = BenchDir() / "promote-app";
  fs::path data = BenchDir() / "promote-data";
  uint64_t videoSize = ScaledMiB(50.0);
  std::unique_ptr<ArboTest::TestHttpServer> server;

  PromoteSite() {
    for (const fs::path& p : {www, out, app, data}) fs::create_directories(p);
    WriteData(www / "video.mp4", videoSize, 21, false);
    server = std::make_unique<ArboTest::TestHttpServer>(www);
    RegisterPromotionTypes();
  }
};

// Built on first use and kept until the process ends, so the video is written and the server
// started only once.
PromoteSite& Site() {
  static PromoteSite site;
  return site;
}

// A runtime over the bench's data folder with the service made and its loop stopped.
struct ServiceRun {
  std::unique_ptr<Engine::Runtime> runtime;
  PromoteManager* service = nullptr;
  // The folders are configured before the runtime is made, so it starts on the bench's own data.
  // Stopping the service's coroutines leaves only the work that a benchmark asks for.
  ServiceRun() {
    Engine::AppFolders::Configure(Site().app.string(), Site().data.string());
    runtime = std::make_unique<Engine::Runtime>();
    service = PromoteManager::Instance();
    service->StopAllCoroutines();
  }
};

void BM_PromoteCacheVideo50MiB(benchmark::State& state) {
  PromoteSite& site = Site();
  const std::string url = site.server->Url("/video.mp4");
  for (auto _ : state) {
    state.PauseTiming();
    ServiceRun run;
    const std::string path = run.service->GetVideoFullLocalPath(url);
    // A file left by the previous pass would end the wait below at once, with nothing downloaded.
    fs::remove(path);
    MoreGame::InterstitialDataModel model;
    model.materialType = "vid";
    model.materialsVid = MoreGame::VidMaterialModel{url, "", "", ""};
    state.ResumeTiming();
    run.service->CacheVideo(model);
    // The download is driven by stepping frames, with a pause of 1 ms between them. The end is
    // therefore noticed up to a pause and a step late, which is little beside a large transfer.
    while (!fs::exists(path)) {
      run.runtime->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The file's existence alone does not show that all of it arrived, so its length is compared
    // with the source.
    if (fs::file_size(path) != site.videoSize) {
      state.SkipWithError("the video was not cached whole");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.videoSize));
}
BENCHMARK(BM_PromoteCacheVideo50MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlToolVideo50MiB(benchmark::State& state) {
  PromoteSite& site = Site();
  // Fetches the same address from the same server as the service does, so both sides share the
  // cost of serving it.
  const std::string command = "curl -s -o " + Quoted(site.out / "curl.mp4") + " " + site.server->Url("/video.mp4");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(site.out / "curl.mp4");
    state.ResumeTiming();
    // The time includes starting a shell and the tool, as well as the transfer.
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.videoSize));
}
BENCHMARK(BM_CurlToolVideo50MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A fresh 512x512 picture in the cache and its index.
std::string CachePicture(PromoteManager& service) {
  auto texture = std::make_shared<Engine::Texture2D>(512, 512);
  uint32_t x = 7;
  // A linear congruential generator that relies on unsigned wrap-around; the top byte of each
  // state becomes a pixel byte. Seed 7 gives 204 first and the same noise on every run. Noise
  // hardly compresses, so the encoded picture stays large.
  for (auto& byte : texture->pixels()) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const std::string url = "http://127.0.0.1/picture512.png";
  // Hands the picture over as if it had just been downloaded; this code sends no request to the
  // address.
  service.OnTextureFetched(texture, url, false);
  return url;
}

void BM_PromoteGetTexture512(benchmark::State& state) {
  ServiceRun run;
  const std::string url = CachePicture(*run.service);
  for (auto _ : state) benchmark::DoNotOptimize(run.service->GetTexture(url));
}
BENCHMARK(BM_PromoteGetTexture512)->Unit(benchmark::kMicrosecond);

void BM_StbDecode512(benchmark::State& state) {
  ServiceRun run;
  // Takes the path from the service's own index, so this benchmark decodes the very file that the
  // service wrote.
  const std::string path = run.service->mCachedTextures[CachePicture(*run.service)];
  for (auto _ : state) {
    // Opened at its end so that tellg gives the size. Reading the file is timed too, so the floor
    // covers disk and decoding.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, so the result is 512 * 512 * 4
    // bytes.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}
BENCHMARK(BM_StbDecode512)->Unit(benchmark::kMicrosecond);

void Fill2000Reports() {
  // The log is static and outlives a run, so it is emptied first; otherwise reports from an
  // earlier benchmark would add to the 2,000.
  PromoteManager::mReportLog.Value().clear();
  for (int i = 0; i < 2000; ++i)
    PromoteManager::ReportAd("com.p" + std::to_string(i), "show", "pic", "inner", "inter", "inner", "", "", "", "");
}

void BM_PromoteSaveReports2000(benchmark::State& state) {
  ServiceRun run;
  Fill2000Reports();
  for (auto _ : state) PromoteManager::SaveReportLog();
}
BENCHMARK(BM_PromoteSaveReports2000)->Unit(benchmark::kMillisecond);

void BM_StoreWriteOneText2000(benchmark::State& state) {
  ServiceRun run;
  Fill2000Reports();
  std::string text;
  // Joined before the timing, with the separator after every report, the last one included:
  // reports a and b become a+++b+++. The timed loop then measures the store alone.
  for (const std::string& report : PromoteManager::mReportLog.Value()) text += report + "+++";
  for (auto _ : state) {
    // Writes under the service's own report key, so the store handles the same entry in both
    // benchmarks.
    Engine::PlayerPrefs::SetString(PromoteManager::MORE_GAME_REPORT_EVENT, text);
    Engine::PlayerPrefs::Save();
  }
}
BENCHMARK(BM_StoreWriteOneText2000)->Unit(benchmark::kMillisecond);

class Ticker : public Engine::Component {
  ARBO_TYPE(Ticker, Engine::Component)
 public:
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

// The frame of the frame benchmark (10,000 per-frame hooks), with or without the
// service in its 10 s wait.
void FrameWith(benchmark::State& state, bool withService) {
  Engine::AppFolders::Configure(Site().app.string(), Site().data.string());
  Engine::Runtime rt;
  for (int i = 0; i < 100; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("g");
    for (int k = 0; k < 100; ++k) go->AddComponent<Ticker>();
  }
  MoreGame::PromoteSettings::promoteServer = "";
  if (withService) PromoteManager::Instance();  // no server: straight to its wait
  // Lets the service run up to its wait while time still advances, before the frame delta is set
  // to zero.
  rt.Step();
  rt.SetFrameDelta(0.0f);  // the wait never ends while measured
  for (auto _ : state) rt.Step();
}
void BM_FrameWithPromoteWaiting(benchmark::State& state) { FrameWith(state, true); }
void BM_FrameWithoutPromote(benchmark::State& state) { FrameWith(state, false); }
BENCHMARK(BM_FrameWithPromoteWaiting);
BENCHMARK(BM_FrameWithoutPromote);

}  // namespace

const Engine::TypeInfo& Ticker::StaticType() {
  // The static local makes the registration run once, on the first call, and later calls return
  // the same type info.
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Ticker>("BenchPromoteTicker").Done();
  return t;
}
