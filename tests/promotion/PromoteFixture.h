#pragma once
// A test engine with the promotion layer registered, a simulated plug-in that answers
// the identity facts, and one local server that plays the promotion, tracking and
// picture servers; frames step a tenth of a second of game time each.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ImageConversion.h"
#include "engine/assets/Texture2D.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/net/Network.h"
#include "engine/storage/PlayerPrefs.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteSettings.h"
#include "promotion/PromotionTypes.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace ArboTest {

inline const std::string kEntryPath = "/promote_app/more/icon_info/v1";
inline const std::string kInterstitialPath = "/promote_app/cross/ad_info/v1";
inline const std::string kReportPath = "/v2/promo";
inline constexpr const char* kPackage = "com.arbo.demo";
inline constexpr const char* kUdid = "udid-0001";

class PromoteFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    std::filesystem::create_directories(mRoot / "srv");
    mServer = std::make_unique<TestHttpServer>(mRoot / "srv");
    StartRun("OTHER");
  }
  void TearDown() override {
    mRuntime.reset();
    mServer.reset();
    TestEngine::TearDown();
  }

  // The run's settings and plug-in (channel as the plug-in answers it).
  void StartRun(const std::string& channel) {
    RegisterPromotionTypes();
    mRuntime->SetFrameDelta(0.1f);
    nlohmann::json bridge = {{"18", "1.2.3"}, {"73", kPackage}, {"105", kUdid}, {"126", channel}};
    mPlugin = Engine::SimulatedPlugin::FromJson(
        {{"answers", {{"qv.utils.TGLibraryAndroidArbo", {{"android_callaction_retstring", bridge}}}}}});
    Engine::NativeBridge::SetPlugin(mPlugin);
    MoreGame::PromoteManager::isPromoteLogEnabled = true;
  }
  // A second run over the same data folder and store.
  void Restart() {
    Engine::PlayerPrefs::Save();
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    StartRun("OTHER");
  }
  void UseServers() {
    MoreGame::PromoteSettings::promoteServer = mServer->Url("");
    MoreGame::PromoteSettings::reportServer = mServer->Url("");
  }

  MoreGame::PromoteManager& Service() { return *MoreGame::PromoteManager::Instance(); }
  // The service with its loop stopped, for tests that run its steps themselves.
  MoreGame::PromoteManager& QuietService() {
    MoreGame::PromoteManager& s = Service();
    s.StopAllCoroutines();
    return s;
  }

  // Steps until done holds (real time bounded).
  bool Until(const std::function<bool()>& done) { return StepUntil(*mRuntime, done); }
  // Steps that much game time, a millisecond of real time a frame.
  void Pass(float seconds) {
    const int frames = static_cast<int>(seconds / 0.1f + 0.5f);
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      mRuntime->Step();
    }
  }

  // A PNG of that width, written under the server's folder at path.
  void ServePicture(const std::string& path, int width, int height = 8) {
    Engine::Texture2D texture(width, height);
    for (auto& byte : texture.pixels()) byte = 200;
    const std::vector<uint8_t> png = Engine::ImageConversion::EncodeToPNG(texture);
    WriteFile(mRoot / "srv" / path.substr(1), std::string(png.begin(), png.end()));
  }
  void ServeBytes(const std::string& path, size_t bytes) {
    WriteFile(mRoot / "srv" / path.substr(1), std::string(bytes, 'v'));
  }


 public:
  static std::string Entry(const std::string& low, const std::string& high) {
    return nlohmann::json{{"markType", "new"}, {"roundAngle", 12}, {"highIconUrl", high},
                          {"lowIconUrl", low},  {"appLaunchUrl", "market://x"}, {"appName", "X"}}
        .dump();
  }
  static std::string PicInterstitial(const std::string& pic, const std::string& appId = "com.other.pic") {
    return nlohmann::json{{"act", 1},
                          {"data",
                           {{"appLink", "https://store/pic"}, {"appName", "Pic"}, {"appId", appId},
                            {"materialType", "pic"}, {"icon", "http://icon"}, {"linkType", "store"},
                            {"appLaunchUrl", "pic://"}, {"videoJumpDelay", 3.5}, {"isVideoSkip", true},
                            {"materials", {{"pic", pic}}}}}}
        .dump();
  }
  static nlohmann::json VidData(const std::string& vid) {
    return {{"appLink", "https://store/vid"}, {"appName", "Vid"}, {"appId", "com.other.vid"},
            {"materialType", "vid"}, {"linkType", "store"}, {"appLaunchUrl", "vid://"}, {"videoJumpDelay", 2},
            {"isVideoSkip", false},
            {"materials", {{"vid", vid}, {"name", "clip"}, {"pic", "http://bg"}, {"desc", "a clip"}}}};
  }
  static std::string VidInterstitial(const std::string& vid) {
    return nlohmann::json{{"act", 1}, {"data", VidData(vid)}}.dump();
  }

 protected:
  // How often the native interstitial ad was asked for.
  int NativeAdShows() const {
    int n = 0;
    for (const auto& call : mPlugin->Calls())
      if (call.className == "com.tavro.jni.AdUtils" && !call.args.empty() && std::get<int64_t>(call.args[0]) == 2000) ++n;
    return n;
  }

  std::unique_ptr<TestHttpServer> mServer;
  std::shared_ptr<Engine::SimulatedPlugin> mPlugin;
};

}  // namespace ArboTest
