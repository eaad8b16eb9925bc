#pragma once
// The content fixture for the catalogue, the local game state and the catalogue
// pictures: a simulated plug-in answering the app's version and channel, the
// catalogue's hot-fix slots empty, routines run to their end in real time (their
// transfers run on workers), and the log printed when a test fails.
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "content/catalogue/LocalGameStateInfo.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/net/Network.h"
#include "engine/storage/AppFolders.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/StepUntil.h"

namespace ContentTest {

class CatalogueFixture : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    Engine::Network::SetInternetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    AnswerPlugin("1.2.3", "arbo store");
    // The catalogue's own tests leave the background hot-fix tasks alone.
    MainApp::SummaryModel::AddHotfixTaskForTests = [](const std::string&, const std::string&) {};
    MainApp::SummaryModel::RunHotfixTasksForTests = [] {};
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& line : mLog) std::cerr << "log: " << line.message << "\n";
    Engine::NativeBridge::SetPlugin(nullptr);
    ContentFixture::TearDown();
  }

  // The plug-in's answers to the version-name (18) and channel (126) questions; null answers nothing.
  void AnswerPlugin(const nlohmann::json& version, const nlohmann::json& channel) {
    nlohmann::json table = {
        {"answers",
         {{"qv.utils.TGLibraryAndroidArbo", {{"android_callaction_retstring", {{"18", version}, {"126", channel}}}}}}}};
    mPlugin = Engine::SimulatedPlugin::FromJson(table);
    Engine::NativeBridge::SetPlugin(mPlugin);
  }

  // Runs the routine on a host component to its end.
  void Run(Engine::Routine routine) {
    if (!mHost) mHost = Host();
    Engine::RoutineHandle handle = mHost->StartCoroutine(std::move(routine));
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return !handle.IsRunning(); }));
  }
  void LoadCatalogue(const std::string& mainAppName = "ArboContainer") { Run(MainApp::SummaryModel::Load(mainAppName)); }

  void Ship(const std::string& file, const std::string& text) { WriteAppFile("StreamingAssets/" + file, text); }
  static fs::path StateFile() { return MainApp::LocalGameStateInfo::FilePath(); }
  static fs::path CacheDir() { return Engine::AppFolders::temporaryCachePath(); }

  bool Logged(Engine::LogLevel level, const std::string& text) const {
    for (const std::string& line : LogOf(level))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<Engine::SimulatedPlugin> mPlugin;
  Engine::MonoBehaviour* mHost = nullptr;
};

}  // namespace ContentTest
