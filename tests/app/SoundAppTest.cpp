/*
 * Follows sound through the app: clips found by the loading patterns, clips packed and loaded
 * again from their package, and the mix of a whole run written to a wave file. The first two tests
 * work in the runtime the fixture provides. The last two give that runtime up before they start a
 * Runner and put a new one in its place at the end. They share SpeakerApp, which writes a small
 * app to disk, and RunApp, which turns arguments into an exit code.
 */
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Runner.h"
#include "app/Wiring.h"
#include "content/packages/ContentPacker.h"
#include "content/packages/ResourcesManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/audio/AudioClip.h"
#include "framework/sound/QVSound2D.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestSounds.h"

namespace {

namespace fs = std::filesystem;
using ArboTest::SoundFormat;

class SoundAppTest : public ArboTest::TestEngine {};

TEST_F(SoundAppTest, TheWiringLoadsTheManagersClipsThroughTheLoadingFacade) {
  Arbo::WireApp();
  WriteAppFile("Resources/Audio/click.wav", ArboTest::ToneBytes(SoundFormat::Wav16, 1, 44100, 0.2));
  Engine::GameObject::Create("_TGLibraryArbo_")->AddComponent<QVSound2D>();
  // A loading pattern and the id PlayEffect must return under it. Each successful play gets the
  // next id, 1025 and then 1026, and a clip that is not found gives -1, so the rows depend on
  // their order.
  struct Case {
    const char* pattern;
    std::shared_ptr<ILoadPattern> load;
    int id;
  };
  const Case cases[] = {
      {"All: the built-in resources last", std::make_shared<DefaultLoadPattern>(), 1025},
      {"Original: the built-in resources only", std::make_shared<OriginalResourcesLoadPattern>(), 1026},
      {"StreamingAssets: nothing", std::make_shared<StreamingResourcesLoadPattern>(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The pattern is static state of ResourcesManager. The clip's name stays the same in every
    // row, so only this assignment decides whether it is found.
    ResourcesManager::LoadPattern = c.load;
    EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), c.id);
  }
  EXPECT_TRUE(LogContains("QVSound2D: not found audio clip click"));
}

TEST_F(SoundAppTest, ThePackerPacksClipsAndTheirPackagesLoadThem) {
  Arbo::WireApp();
  const fs::path src = mRoot / "src";
  WriteFile(src / "Assets/MainApp/Audio/Click.wav", ArboTest::ToneBytes(SoundFormat::Wav16, 1, 22050, 0.1));
  WriteFile(src / "Assets/MainApp/Audio/Theme.ogg", ArboTest::ToneBytes(SoundFormat::Ogg, 2, 44100, 12));
  WriteFile(src / "Assets/MainApp/Audio/Drum.flac", ArboTest::ToneBytes(SoundFormat::Flac, 1, 48000, 0.1));
  WriteFile(src / "Assets/MainApp/Audio/Voice.mp3", ArboTest::ToneBytes(SoundFormat::Mp3, 1, 44100, 0.5));
  // The package lists a folder and no single files, so all four clips must be picked up from it.
  WriteFile(src / "pack.json", R"({"game": "mainapp", "packages": [{"name": "mainapp/audio", "assets": ["Assets/MainApp/Audio"]}]})");
  const fs::path out = mRoot / "out" / "mainapp";
  ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  // The package's name brings a folder of its own, so the file lies at out/mainapp/mainapp/audio.
  auto bundle = Engine::AssetBundle::LoadFromFile((out / "mainapp/audio").string());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* path;
    int frequency;
    Engine::AudioClipLoadType type;
  };
  // Clips are asked for by their source path, extension included. The 12 second theme is the one
  // expected to stream; the others last half a second or less and are decompressed on load.
  const Case cases[] = {{"Assets/MainApp/Audio/Click.wav", 22050, Engine::AudioClipLoadType::DecompressOnLoad},
                        {"Assets/MainApp/Audio/Theme.ogg", 44100, Engine::AudioClipLoadType::Streaming},
                        {"Assets/MainApp/Audio/Drum.flac", 48000, Engine::AudioClipLoadType::DecompressOnLoad},
                        {"Assets/MainApp/Audio/Voice.mp3", 44100, Engine::AudioClipLoadType::DecompressOnLoad}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto clip = bundle->LoadAsset<Engine::AudioClip>(c.path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_EQ(clip->loadType(), c.type);
  }
}

// An app whose first scene plays a looping clip at half volume into a listener.
fs::path SpeakerApp(const fs::path& dir) {
  const fs::path app = dir / "speaker";
  fs::create_directories(app / "Resources/Scenes");
  fs::create_directories(app / "Resources/Audio");
  std::ofstream(app / "app.json") << R"({"firstScene": "Speaker"})";
  // 4800 samples at 48000 Hz last 0.1 seconds, and each has the value 0.5, which makes the
  // expected mix easy to work out. The temporary stream is closed at the end of the statement, so
  // the file is complete before a run opens it.
  std::ofstream(app / "Resources/Audio/hum.wav", std::ios::binary) << ArboTest::ConstantBytes(1, 48000, 4800, 0.5f);
  // The clip is named below Resources and without its extension: "Audio/hum" is the hum.wav
  // written above.
  std::ofstream(app / "Resources/Scenes/Speaker.scene") << R"({"roots": [{"name": "Speaker", "components": [
      {"type": "AudioListener"},
      {"type": "AudioSource", "fields": {"clip": {"asset": "Audio/hum"}, "loop": true, "volume": 0.5}}]}]})";
  return app;
}

int RunApp(const std::vector<std::string>& args) {
  Arbo::RunOptions options;
  std::string error;
  // -1 tells refused arguments apart from the exit codes 0 and 2 that the tests expect of a run.
  if (!Arbo::Runner::ParseArgs(args, options, error)) return -1;
  // Setting ARBO_TEST_VERBOSE to anything, even to an empty value, lets the run print.
  options.quiet = std::getenv("ARBO_TEST_VERBOSE") == nullptr;
  return Arbo::Runner(options).Run();
}

TEST_F(SoundAppTest, AudioOutWritesTheRunsMixAsA16BitWaveAt48kHz) {
  mRuntime.reset();  // the runner makes its own
  const fs::path app = SpeakerApp(mRoot);
  const fs::path wav = mRoot / "mix.wav";
  ASSERT_EQ(RunApp({app.string(), "--data", (mRoot / "data2").string(), "--frames", "30", "--audio-out", wav.string()}), 0);
  // At 48000 Hz a frame of 1/60 second holds 800 samples, so 30 frames make 24000, half a second.
  const std::vector<short> samples = ArboTest::ReadMixWav(wav.string(), 30 * 800);
  ASSERT_FALSE(samples.empty());
  // The scene loads in the first frame, so the clip sounds from the second on.
  EXPECT_EQ(samples[0], 0);
  // The clip's 0.5 times the source's volume of 0.5 is 0.25, and 0.25 * 32768 = 8192; the 1 allows
  // for rounding.
  EXPECT_NEAR(samples[2 * 800], 8192, 1);
  // The clip is over after 0.1 seconds, so sound at the end of the half second shows that it
  // loops.
  EXPECT_NEAR(samples.back(), 8192, 1);
  mRuntime = std::make_unique<Engine::Runtime>();
}

TEST_F(SoundAppTest, AnAudioOutThatCannotBeWrittenStopsTheStart) {
  mRuntime.reset();
  const fs::path app = SpeakerApp(mRoot);
  // The folder "missing" is never made, so the wave file cannot be created. The run must then give
  // 2 and not go on without its output.
  EXPECT_EQ(RunApp({app.string(), "--data", (mRoot / "data2").string(), "--frames", "3", "--audio-out",
                    (mRoot / "missing" / "mix.wav").string()}),
            2);
  mRuntime = std::make_unique<Engine::Runtime>();
}

}  // namespace
