/*
 * Plays sources into an in-memory mix and checks single samples, positions and states. The clips
 * hold a constant or a ramp, so one sample tells the gain or the position it came from. Each step
 * advances the runtime by a sixtieth of a second and mixes 800 stereo frames at 48 kHz, and the
 * tests count in those units. Sample indices run from the start of the runtime, so tables that
 * need a new mix for each case rebuild it with Fresh.
 */
#include <functional>

#include "engine/core/Time.h"
#include "tests/engine/audio/AudioFixture.h"

namespace {

using Engine::AudioListener;
using Engine::AudioSource;

class AudioMixTest : public ArboTest::AudioFixture {};

// 60 frames a second: 800 mixed frames each.
constexpr size_t kFrame = 800;

TEST_F(AudioMixTest, WhatIsAudibleAndWhatTheMixHolds) {
  struct Case {
    const char* name;
    // Runs after Fresh, once the source has its 2 s clip. Cases that capture this therefore read
    // mListener late and get the new runtime's listener, not the destroyed one.
    std::function<void(AudioSource&)> setUp;
    bool audible;
    float level;  // the last mixed sample after 10 frames
    // Expected isPlaying, which is apart from being heard: a muted source, one waiting out a delay
    // and one under a paused listener all count as playing.
    bool playing;
  };
  auto play = [](AudioSource& s) { s.Play(); };
  // Levels are the clip's 0.5 times the source volume, held to 1 at most, times the listener
  // volume. A one-shot adds its own share: 0.5 + 0.5 x 0.5 = 0.75. Ten steps are about 0.17 s,
  // past the 0.1 s delay but not the 1 s one.
  const std::vector<Case> cases = {
      {"playing", play, true, 0.5f, true},
      {"at volume 0.5", [](AudioSource& s) { s.volume = 0.5f; s.Play(); }, true, 0.25f, true},
      {"volume above 1 is full", [](AudioSource& s) { s.volume = 3; s.Play(); }, true, 0.5f, true},
      {"muted", [](AudioSource& s) { s.mute = true; s.Play(); }, false, 0, true},
      {"at volume 0", [](AudioSource& s) { s.volume = 0; s.Play(); }, false, 0, true},
      {"paused", [](AudioSource& s) { s.Play(); s.Pause(); }, false, 0, false},
      {"paused and resumed", [](AudioSource& s) { s.Play(); s.Pause(); s.UnPause(); }, true, 0.5f, true},
      {"stopped", [](AudioSource& s) { s.Play(); s.Stop(); }, false, 0, false},
      {"never played", [](AudioSource&) {}, false, 0, false},
      {"waiting out a delay of 1 s", [](AudioSource& s) { s.PlayDelayed(1); }, false, 0, true},
      {"after a delay of 0.1 s", [](AudioSource& s) { s.PlayDelayed(0.1f); }, true, 0.5f, true},
      {"without a listener", [this](AudioSource& s) { mListener->SetEnabled(false); s.Play(); }, false, 0, true},
      {"listener at volume 0.5", [](AudioSource& s) { AudioListener::SetVolume(0.5f); s.Play(); }, true, 0.25f, true},
      {"listener at volume 0", [](AudioSource& s) { AudioListener::SetVolume(0); s.Play(); }, false, 0, true},
      {"listener paused", [](AudioSource& s) { AudioListener::SetPause(true); s.Play(); }, false, 0, true},
      {"a one-shot at 0.5", [this](AudioSource& s) { s.PlayOneShot(Constant(1), 0.5f); }, true, 0.25f, true},
      {"a one-shot on a muted source", [this](AudioSource& s) { s.mute = true; s.PlayOneShot(Constant(1)); }, false, 0, true},
      {"a one-shot and the clip", [this](AudioSource& s) { s.Play(); s.PlayOneShot(Constant(1), 0.5f); }, true, 0.75f, true},
      {"a disabled source", [](AudioSource& s) { s.SetEnabled(false); s.Play(); }, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the source is made, as it replaces the runtime the source lives in. Later
    // cases count on a listener at full volume and not paused, whatever an earlier case set.
    Fresh();
    AudioSource* source = Source(Constant(2));
    c.setUp(*source);
    Step(10);
    EXPECT_EQ(Audible(*source), c.audible);
    EXPECT_EQ(source->isPlaying(), c.playing);
    // Stops the test before the reads below if the mix is short; with an empty mix, frames() - 1
    // would wrap to a huge index.
    ASSERT_EQ(mMix->frames(), 10 * kFrame);
    EXPECT_FLOAT_EQ(Left(mMix->frames() - 1), c.level);
    EXPECT_FLOAT_EQ(Right(mMix->frames() - 1), c.level);
  }
}

TEST_F(AudioMixTest, ASourceSoundsFromTheFrameItStartedIn) {
  Step(3);
  AudioSource* source = Source(Constant(1));
  source->Play();
  Step();
  // Three steps filled frames 0 to 2399 before the source existed, so silence must end exactly at
  // frame 2400.
  EXPECT_FLOAT_EQ(Left(3 * kFrame - 1), 0);
  EXPECT_FLOAT_EQ(Left(3 * kFrame), 0.5f);
  EXPECT_NEAR(source->time(), 1.0f / 60, 1e-6);
}

TEST_F(AudioMixTest, ADelayIsCountedInFramesOfTheMix) {
  AudioSource* source = Source(Constant(1));
  source->PlayDelayed(0.1f);  // 4800 frames
  // Five steps are 4000 frames, 800 short of the delay.
  Step(5);
  EXPECT_FALSE(Audible(*source));
  EXPECT_TRUE(source->isPlaying());
  Step();  // 0.1 s have passed: it sounds from here on
  EXPECT_TRUE(Audible(*source));
  // Six steps have mixed frames 0 to 4799. The seventh is needed before frame 4800 can be read.
  Step();
  EXPECT_FLOAT_EQ(Left(4799), 0);
  EXPECT_FLOAT_EQ(Left(4800), 0.5f);
}

TEST_F(AudioMixTest, AClipEndsUnlessItLoops) {
  struct Case {
    bool loop;
    float levelAfter;
    bool playingAfter;
  };
  for (const Case& c : {Case{false, 0, false}, Case{true, 0.5f, true}}) {
    SCOPED_TRACE(c.loop ? "loop" : "once");
    Fresh();
    AudioSource* source = Source(Constant(0.25f));  // 12000 frames
    source->loop = c.loop;
    source->Play();
    Step(60);
    EXPECT_FLOAT_EQ(Left(11999), 0.5f);
    EXPECT_FLOAT_EQ(Left(12000), c.levelAfter);
    EXPECT_FLOAT_EQ(Last(), c.levelAfter);
    EXPECT_EQ(source->isPlaying(), c.playingAfter);
    // The clip that played once reads 0 too, because its position goes back to the start when it
    // ends.
    EXPECT_NEAR(source->time(), 0.0f, 1e-4);  // a second is four whole loops
  }
}

TEST_F(AudioMixTest, AOneShotPlaysOnceBesideTheClip) {
  AudioSource* source = Source(Constant(2));
  source->Play();
  source->PlayOneShot(Constant(0.1f), 0.5f);  // 4800 frames at 0.25
  Step(10);
  EXPECT_FLOAT_EQ(Left(0), 0.75f);
  EXPECT_FLOAT_EQ(Left(4799), 0.75f);
  EXPECT_FLOAT_EQ(Left(4800), 0.5f);
  // The one-shot alone keeps the source playing, until it ends.
  source->Stop();
  // With no clip left, only the one-shot can make the source count as playing.
  source->clip = nullptr;
  source->PlayOneShot(Constant(0.05f));
  EXPECT_TRUE(source->isPlaying());
  // 0.05 s is 2400 frames, or three steps; the fourth is past the end.
  Step(4);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMixTest, APauseHoldsTheClipWhereItWas) {
  AudioSource* source = Source(Constant(2));
  source->Play();
  Step(30);
  source->Pause();
  Step(30);
  EXPECT_FLOAT_EQ(Last(), 0);
  EXPECT_NEAR(source->time(), 0.5f, 1e-4);
  source->Play();  // resumes
  Step(30);
  EXPECT_NEAR(source->time(), 1.0f, 1e-4);
  EXPECT_FLOAT_EQ(Last(), 0.5f);
  // A delay waits out the pause too.
  source->PlayDelayed(0.5f);
  source->Pause();
  // This 1 s pause is longer than the 0.5 s delay, so a delay that ran on through it would be over
  // by now. After UnPause the delay needs 30 steps: 29 leave it one short, and two more carry it
  // past.
  Step(60);
  source->UnPause();
  Step(29);
  EXPECT_FALSE(Audible(*source));
  Step(2);
  EXPECT_TRUE(Audible(*source));
}

TEST_F(AudioMixTest, TheListenerPauseHoldsEverySourceAndTheMixGoesOnSilent) {
  AudioSource* source = Source(Constant(2));
  source->Play();
  Step(30);
  AudioListener::SetPause(true);
  Step(30);
  // The output gets its 800 frames for paused steps too, 48000 in all, while the source's position
  // stays at the 0.5 s it had reached.
  EXPECT_EQ(mMix->frames(), 60 * kFrame);
  EXPECT_FLOAT_EQ(Last(), 0);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.5f, 1e-4);
  AudioListener::SetPause(false);
  Step(30);
  EXPECT_NEAR(source->time(), 1.0f, 1e-4);
}

TEST_F(AudioMixTest, SourcesAdvanceOnTheUnscaledClock) {
  AudioSource* source = Source(Constant(2));
  source->Play();
  // Stops scaled time altogether; the 30 steps must still move the source by half a second.
  Engine::Time::SetTimeScale(0);
  Step(30);
  EXPECT_NEAR(source->time(), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(Last(), 0.5f);
}

TEST_F(AudioMixTest, SourcesSumAndTheSumIsClipped) {
  Source(Constant(1, 0.3f), "A")->Play();
  Source(Constant(1, 0.4f), "B")->Play();
  Step();
  EXPECT_FLOAT_EQ(Last(), 0.7f);
  // A and B are still playing, so the sum is 0.3 + 0.4 + 0.9 = 1.6, which the mix holds to 1.
  Source(Constant(1, 0.9f), "C")->Play();
  Step();
  EXPECT_FLOAT_EQ(Last(), 1.0f);
}

TEST_F(AudioMixTest, StereoKeepsItsSidesAndMonoPlaysOnBoth) {
  // The sides differ in sign and size, so swapping them shows, and so does averaging, which would
  // give 0.125 on both.
  auto stereo = Clip(ArboTest::SoundBytes(ArboTest::SoundFormat::WavFloat, 2, 48000, 48000,
                                          [](int64_t, int c) { return c ? -0.25f : 0.5f; }));
  Source(stereo)->Play();
  Step();
  EXPECT_FLOAT_EQ(Left(10), 0.5f);
  EXPECT_FLOAT_EQ(Right(10), -0.25f);
}

TEST_F(AudioMixTest, OtherRatesAreResampledToTheMixersRate) {
  // 1 s at 24 kHz lasts 48,000 frames of the mix; a ramp stays a ramp between its frames.
  auto ramp = Clip(ArboTest::SoundBytes(ArboTest::SoundFormat::WavFloat, 1, 24000, 24000,
                                        [](int64_t f, int) { return static_cast<float>(f) / 24000.0f; }));
  AudioSource* source = Source(ramp);
  source->Play();
  // Sixty steps cover the whole clip; one more gives frame 48000, the first after its end.
  Step(61);
  EXPECT_FLOAT_EQ(Left(0), 0);
  // Mix frame n lies at clip position n / 2. Frame 1 is halfway between clip values 0 and 1/24000,
  // and frame 24000 reads clip frame 12000, which holds 0.5.
  EXPECT_NEAR(Left(1), 0.5f / 24000, 1e-7);
  EXPECT_NEAR(Left(2), 1.0f / 24000, 1e-7);
  EXPECT_NEAR(Left(24000), 0.5f, 1e-5);
  // This lies at clip position 23999.5, beyond the last clip frame, so only a lower bound is
  // checked.
  EXPECT_GT(Left(47999), 0.99f);
  EXPECT_FLOAT_EQ(Left(48000), 0);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMixTest, TimeSeeksWithinTheClip) {
  AudioSource* source = Source(Constant(1));
  source->SetTime(0.5f);  // while stopped: where the next start begins
  source->Play();
  Step(6);
  EXPECT_NEAR(source->time(), 0.6f, 1e-4);
  source->SetTime(5);  // clamped to the end
  // The seek to the end does not wrap around. The next step finds nothing left to play, stops the
  // source and puts its time back to 0.
  Step();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0);
  source->Play();
  EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioMixTest, AnotherClipOrADisableStopsWhatPlayed) {
  AudioSource* source = Source(Constant(1));
  source->Play();
  // Assigning a clip is enough to stop the old one, and isPlaying shows it before a step is taken.
  // The new constant 0.2 tells the two clips apart in the mix.
  source->clip = Constant(1, 0.2f);
  EXPECT_FALSE(source->isPlaying());
  Step();
  EXPECT_FLOAT_EQ(Last(), 0);
  source->Play();
  Step();
  EXPECT_FLOAT_EQ(Last(), 0.2f);
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  // Play on a disabled source starts nothing and logs a line instead.
  source->Play();
  EXPECT_TRUE(LogContains("Can not play a disabled audio source"));
  source->SetEnabled(true);  // plays on enable
  EXPECT_TRUE(source->isPlaying());
  // With this off, enabling the source again no longer starts it.
  source->playOnAwake = false;
  source->SetEnabled(false);
  source->SetEnabled(true);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMixTest, AStreamedClipPlaysWhatItsFileHolds) {
  // 11 s, long enough for the clip to be streamed.
  const int64_t frames = 48000 * 11;
  auto ramp = [frames](int64_t f, int) { return static_cast<float>(f) / static_cast<float>(frames); };
  auto clip = Clip(ArboTest::SoundBytes(ArboTest::SoundFormat::WavFloat, 1, 48000, frames, ramp));
  ASSERT_EQ(clip->loadType(), Engine::AudioClipLoadType::Streaming);
  AudioSource* source = Source(clip);
  source->Play();
  Step(30);
  // 23999 is the last frame of the 30 steps. 4095 and 4096 are neighbours on both sides of a power
  // of two, where a reader that works in blocks could slip.
  for (size_t f : {size_t{0}, size_t{4095}, size_t{4096}, size_t{23999}})
    EXPECT_FLOAT_EQ(Left(f), ramp(static_cast<int64_t>(f), 0)) << f;
  source->SetTime(10);
  Step();
  // The seek to 10 s lands on clip frame 480000. The step after it fills mix frames 24000 to 24799
  // from clip frames 480000 to 480799.
  EXPECT_FLOAT_EQ(Left(30 * kFrame), ramp(480000, 0));
  EXPECT_FLOAT_EQ(Last(), ramp(480000 + kFrame - 1, 0));
}

TEST_F(AudioMixTest, WithoutAnOutputSourcesStillMove) {
  // mMix still owns the buffer, so it can be read at the end to show that nothing more was written
  // to it.
  Engine::AudioMixer::Get().RemoveOutput(mMix.get());
  AudioSource* source = Source(Constant(0.5f));
  source->Play();
  Step(15);
  EXPECT_NEAR(source->time(), 0.25f, 1e-4);
  // With the first 15 steps this makes 35, about 0.58 s, which is past the clip's end. The mixer's
  // own count still grows to 28000 frames.
  Step(20);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(mMix->frames(), 0u);
  EXPECT_EQ(Engine::AudioMixer::Get().outputFrames(), 35 * 800);
}

}  // namespace
