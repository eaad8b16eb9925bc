/*
 * Builds sound files in memory in several formats, decodes them as clips and compares the result
 * with the numbers the bytes were made from. Clips come in three ways: straight from bytes,
 * through Resources from files written for the test, and out of a package by a direct or an
 * asynchronous load. Samples are read through a reader opened on the clip, which answers null for
 * a frame outside it. Bytes that cannot be decoded must give no clip and an error text.
 */
#include <cmath>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "tests/engine/audio/AudioFixture.h"
#include "tests/support/StepUntil.h"
#include "tests/support/ZipFixture.h"

namespace {

using ArboTest::SoundFormat;
using Engine::AudioClip;
using Engine::AudioClipLoadType;

class AudioClipTest : public ArboTest::AudioFixture {};

// Labels a format for trace and failure messages; no test compares the result. The switch has no
// default, so a compiler that warns about unhandled enumerators can point at a new format, and a
// value outside the list ends at "?".
const char* NameOf(SoundFormat f) {
  switch (f) {
    case SoundFormat::Wav16: return "wav16";
    case SoundFormat::WavFloat: return "wavfloat";
    case SoundFormat::Ogg: return "ogg";
    case SoundFormat::Flac: return "flac";
    case SoundFormat::Mp3: return "mp3";
  }
  return "?";
}

TEST_F(AudioClipTest, EveryFormatDecodesWithTheFactsOfItsHeader) {
  struct Case {
    SoundFormat format;
    int channels, rate;
    double seconds;
    // Seconds the decoded length may be off, on top of the 1e-6 added at the check. The MP3 row's
    // 0.1 s is 4410 frames at 44100 Hz.
    double lengthTolerance;  // lossy coders pad
  };
  const Case cases[] = {
      {SoundFormat::Wav16, 1, 44100, 1.0, 0},     {SoundFormat::WavFloat, 2, 48000, 0.5, 0},
      {SoundFormat::Ogg, 2, 44100, 2.0, 0.001},   {SoundFormat::Flac, 1, 22050, 1.5, 0},
      {SoundFormat::Mp3, 2, 44100, 1.0, 0.1},     {SoundFormat::Ogg, 1, 16000, 0.25, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.format)) + " " + Engine::Format::Int(c.rate));
    // A libsndfile build can lack a coder. Such a case fails by name and the loop goes on, so the
    // other formats are still tested.
    if (!ArboTest::CanWriteSound(c.format, c.channels, c.rate)) {
      ADD_FAILURE() << "this libsndfile cannot write " << NameOf(c.format);
      continue;
    }
    auto clip = Clip(ArboTest::ToneBytes(c.format, c.channels, c.rate, c.seconds));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_NEAR(clip->length(), c.seconds, c.lengthTolerance + 1e-6);
    EXPECT_EQ(clip->loadType(), AudioClipLoadType::DecompressOnLoad);
    // The decoded tone is there, not silence.
    auto reader = clip->OpenReader();
    float peak = 0;
    // The bound is samples(), which counts frames and not single values. Frame answers null from
    // there on, and a null here would be dereferenced. Only the first channel is looked at.
    for (int64_t i = 0; i < clip->samples(); ++i) peak = std::max(peak, std::fabs(reader->Frame(i)[0]));
    // A peak near 0.5 also rules out wrongly scaled samples. The margin leaves room for what lossy
    // coding changes.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    EXPECT_EQ(reader->Frame(clip->samples()), nullptr);
  }
}

TEST_F(AudioClipTest, LongClipsStreamAndTakeTheirLengthFromTheHeader) {
  struct Case {
    SoundFormat format;
    double seconds;
    AudioClipLoadType type;
  };
  // The last two rows close in on the bound: 10.5 s streams and exactly 10 s does not. The WAV
  // rows of 12 s and 10 s show that the length decides, not the format.
  const Case cases[] = {
      {SoundFormat::Ogg, 15, AudioClipLoadType::Streaming},
      {SoundFormat::Wav16, 12, AudioClipLoadType::Streaming},
      {SoundFormat::Flac, 10.5, AudioClipLoadType::Streaming},
      {SoundFormat::Wav16, 10, AudioClipLoadType::DecompressOnLoad},  // not longer than the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.format)) + " " + Engine::Format::Double(c.seconds));
    auto clip = Clip(ArboTest::ToneBytes(c.format, 2, 44100, c.seconds));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->loadType(), c.type);
    EXPECT_NEAR(clip->length(), c.seconds, 1e-3);
  }
}

TEST_F(AudioClipTest, AStreamedClipReadsTheSameFramesInOrderAndAfterASeek) {
  // A ramp, so every frame tells where it is.
  const int64_t frames = 48000 * 12;
  // The second channel is negated so that swapped channels show. Neighbouring frames differ by
  // 1/576000, about 1.7e-6, which is more than the float comparison forgives, so being one frame
  // off fails.
  auto ramp = [frames](int64_t f, int c) { return (c ? -1.0f : 1.0f) * static_cast<float>(f) / static_cast<float>(frames); };
  auto clip = Clip(ArboTest::SoundBytes(SoundFormat::WavFloat, 2, 48000, frames, ramp));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->loadType(), AudioClipLoadType::Streaming);
  auto reader = clip->OpenReader();
  // One reader serves the whole list, so the order matters: neighbours first, then both sides of
  // 4096, a far jump ahead, a jump back to 100 and the last frame.
  for (int64_t f : {int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{4096}, int64_t{9000}, int64_t{500000},
                    int64_t{100}, frames - 1}) {
    SCOPED_TRACE(f);
    const float* frame = reader->Frame(f);
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame[0], ramp(f, 0));
    EXPECT_FLOAT_EQ(frame[1], ramp(f, 1));
  }
  EXPECT_EQ(reader->Frame(frames), nullptr);
  EXPECT_EQ(reader->Frame(-1), nullptr);
}

TEST_F(AudioClipTest, BytesThatAreNoSoundFileAreNoClip) {
  // A valid file to cut from. A WAV begins with 12 bytes of RIFF mark, size and WAVE mark, so the
  // 30-byte cut ends inside the format chunk that follows.
  const std::string wav = ArboTest::ToneBytes(SoundFormat::Wav16, 1, 8000, 0.1);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "this is not a sound at all, only words"},
      {"a RIFF header and nothing after", wav.substr(0, 12)},
      {"a WAV cut inside its header", wav.substr(0, 30)},
      {"an Ogg page mark and noise", "OggS" + std::string(200, '\x07')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so a message left by an earlier case cannot satisfy the check for
    // this one.
    std::string error;
    EXPECT_FALSE(AudioClip::FromBytes("bad", ArboTest::AsBytes(c.bytes), error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(AudioClipTest, AClipThatDoesNotParseLoadsAsNoneWithOneLogLine) {
  WriteAppFile("Resources/Audio/bad.wav", "RIFF....WAVEfmt nonsense");
  EXPECT_FALSE(Engine::Resources::Load<AudioClip>("Audio/bad"));
  const auto errors = LogOf(Engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the start, so 0 means the line begins with this
  // prefix. The reason after it is left open.
  EXPECT_EQ(errors[0].rfind("Cannot read \"Resources/Audio/bad.wav\": ", 0), 0u) << errors[0];
}

TEST_F(AudioClipTest, ClipsLoadFromTheResourcesByPathWithoutExtension) {
  struct Case {
    const char* file;
    SoundFormat format;
  };
  const Case cases[] = {{"Audio/click.wav", SoundFormat::Wav16},
                        {"Audio/Music/theme.ogg", SoundFormat::Ogg},
                        {"Audio/drum.flac", SoundFormat::Flac},
                        {"Audio/voice.mp3", SoundFormat::Mp3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteAppFile(std::string("Resources/") + c.file, ArboTest::ToneBytes(c.format, 1, 44100, 0.2));
    std::string path = c.file;
    // "Audio/Music/theme.ogg" becomes "Audio/Music/theme" for the load, and the clip's name is
    // what follows the last slash, "theme".
    path = path.substr(0, path.rfind('.'));
    auto clip = Engine::Resources::Load<AudioClip>(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetName(), path.substr(path.rfind('/') + 1));
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_TRUE(Engine::Resources::Exists(path));
  }
  // A text of the same path is no clip.
  WriteAppFile("Resources/Audio/notes.txt", "la la");
  EXPECT_FALSE(Engine::Resources::Load<AudioClip>("Audio/notes"));
}

TEST_F(AudioClipTest, PackagesHoldClipsAndDecodeThemOnAWorkerToo) {
  const auto file = mRoot / "sounds";
  ArboTest::WritePackage(file, "mainapp_audio",
                         {{"Assets/MainApp/Audio/Click.wav", ArboTest::ToneBytes(SoundFormat::Wav16, 1, 22050, 0.1)},
                          {"Assets/MainApp/Audio/Theme.ogg", ArboTest::ToneBytes(SoundFormat::Ogg, 2, 44100, 11)}});
  auto bundle = Engine::AssetBundle::LoadFromFile(file.string());
  ASSERT_TRUE(bundle);
  auto click = bundle->LoadAsset<AudioClip>("Assets/MainApp/Audio/Click.wav");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->frequency(), 22050);
  // The path is in lower case while the package entry is not, so this lookup must ignore case.
  auto request = bundle->LoadAssetAsync("assets/mainapp/audio/theme.ogg", AudioClip::StaticType());
  ASSERT_TRUE(request);
  // The runtime is stepped until the request reports that it is done; the asset is read only after
  // that.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return request->isDone(); }));
  // The request hands out its asset under a general type. The cast gives null if something other
  // than a clip was loaded.
  auto theme = std::dynamic_pointer_cast<AudioClip>(request->asset());
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->loadType(), AudioClipLoadType::Streaming);
  EXPECT_NEAR(theme->length(), 11, 1e-3);
}

}  // namespace
