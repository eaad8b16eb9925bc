/*
 * Attaches a WAV file output to the mixer, plays clips of known level and reads the file back.
 * Creating the output opens the file, each step of the runtime adds the mix to it, and the file is
 * read only after Close. Levels are floats in the mix and 16-bit integers in the file.
 */
#include "engine/audio/WavFileOutput.h"

#include <vector>

#include "tests/engine/audio/AudioFixture.h"

namespace {

class WavFileOutputTest : public ArboTest::AudioFixture {};

TEST_F(WavFileOutputTest, TheMixIsWrittenAsA16BitStereoWaveAt48kHz) {
  const std::string path = (mRoot / "mix.wav").string();
  std::string error;
  auto wav = Engine::WavFileOutput::Create(path, error);
  ASSERT_TRUE(wav) << error;
  Engine::AudioMixer::Get().AddOutput(wav);
  auto* source = Source(Constant(0.25f));
  source->volume = 0.5f;
  source->Play();
  Step(30);
  Engine::AudioMixer::Get().RemoveOutput(wav.get());
  wav->Close();

  const std::vector<short> samples = ArboTest::ReadMixWav(path, 30 * 800);
  ASSERT_FALSE(samples.empty());
  // 0.5 x 0.5 for the clip's quarter second, then silence.
  EXPECT_NEAR(samples[0], 8192, 1);
  // Samples are interleaved, so this is the right side of frame 11999, the clip's last, and the
  // next index is the left side of frame 12000. 0.25 x 32768 is 8192; the margin of 1 allows for
  // the scale and rounding.
  EXPECT_NEAR(samples[2 * 11999 + 1], 8192, 1);
  EXPECT_EQ(samples[2 * 12000], 0);
  EXPECT_EQ(samples.back(), 0);
}

TEST_F(WavFileOutputTest, FullScaleIsClippedNotWrapped) {
  const std::string path = (mRoot / "loud.wav").string();
  std::string error;
  auto wav = Engine::WavFileOutput::Create(path, error);
  ASSERT_TRUE(wav) << error;
  Engine::AudioMixer::Get().AddOutput(wav);
  // Two sources at 1.0 sum to 2.0, twice what the file can hold, so the sample must stay at the
  // largest 16-bit value.
  Source(Constant(1, 1.0f), "A")->Play();
  Source(Constant(1, 1.0f), "B")->Play();
  Step(2);
  wav->Close();
  wav->Write(nullptr, 0);  // dropped after the close
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<short> samples(static_cast<size_t>(info.frames) * 2);
  sf_readf_short(file, samples.data(), info.frames);
  sf_close(file);
  EXPECT_EQ(info.frames, 1600);
  EXPECT_EQ(samples[100], 32767);
}

TEST_F(WavFileOutputTest, AFileThatCannotBeMadeSaysWhy) {
  std::string error;
  // The parent directories do not exist, and Create does not make them.
  EXPECT_FALSE(Engine::WavFileOutput::Create((mRoot / "no" / "such" / "dir" / "mix.wav").string(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
