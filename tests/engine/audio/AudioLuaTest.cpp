/*
 * Drives the audio components from Lua and checks the effect from both sides: scripts set
 * properties and call methods, while the C++ objects and the mixed samples are read back. Each
 * test finds a stereo sound file in the resources. The Lua state opens after the fixture's set-up
 * and closes before its tear-down, so it lives inside the runtime's lifetime.
 */
#include "engine/assets/Resources.h"
#include "tests/engine/audio/AudioFixture.h"
#include "tests/support/LuaScratch.h"

namespace {

class AudioLuaTest : public ArboTest::AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    // 12000 frames at 24000 Hz make the 0.5 s that the script reads as the clip's length.
    WriteAppFile("Resources/Audio/tone.wav", ArboTest::ConstantBytes(2, 24000, 12000, 0.5f));
    mLua.Open("test");
  }
  void TearDown() override {
    mLua.Close();
    AudioFixture::TearDown();
  }
  ArboTest::LuaScratch mLua;
};

TEST_F(AudioLuaTest, ScriptsPlayASourceAndReadTheClip) {
  mLua.Run(R"(
    local go = CS.Engine.GameObject("Speaker")
    source = go:AddComponent("AudioSource")
  )");
  auto clip = Engine::Resources::Load<Engine::AudioClip>("Audio/tone");
  ASSERT_TRUE(clip);
  auto* source = Engine::GameObject::Find("Speaker")->GetComponent<Engine::AudioSource>();
  source->clip = clip;
  EXPECT_EQ(mLua.Run("return source.clip.length").AsNumber(), 0.5);
  EXPECT_EQ(mLua.Run("return source.clip.frequency").AsInt(), 24000);
  EXPECT_EQ(mLua.Run("return source.clip.channels").AsInt(), 2);
  EXPECT_EQ(mLua.Run("return source.clip.samples").AsInt(), 12000);
  EXPECT_EQ(mLua.Run("return source.clip.loadType").AsInt(), 0);
  EXPECT_EQ(mLua.Run("return source.clip.name").AsString(), "tone");
  mLua.Run("source.volume = 0.5; source.loop = true; source:Play()");
  EXPECT_TRUE(mLua.Run("return source.isPlaying").AsBool());
  // A second is twice the clip's length, so a source that still plays shows that the script's loop
  // flag arrived. The level is the clip's 0.5 times the volume 0.5.
  Step(60);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(Last(), 0.25f);
  mLua.Run("source.mute = true");
  Step();
  EXPECT_FLOAT_EQ(Last(), 0);
  mLua.Run("source.time = 0.25; source:Pause()");
  EXPECT_FALSE(mLua.Run("return source.isPlaying").AsBool());
  EXPECT_NEAR(mLua.Run("return source.time").AsNumber(), 0.25, 1e-6);
  // PlayOneShot is called with and without its volume, so both forms must be bound.
  mLua.Run("source:UnPause(); source:Stop(); source:PlayDelayed(0.5); source:PlayOneShot(source.clip); source:PlayOneShot(source.clip, 0.5)");
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioLuaTest, TheListenerIsAComponentWithTheGlobalVolumeAndPause) {
  // Both settings are static, so the script reaches them through the class and needs no listener
  // object.
  mLua.Run("CS.Engine.AudioListener.volume = 0.25; CS.Engine.AudioListener.pause = true");
  EXPECT_EQ(Engine::AudioListener::volume(), 0.25f);
  EXPECT_TRUE(Engine::AudioListener::pause());
  EXPECT_EQ(mLua.Run("return CS.Engine.AudioListener.volume").AsNumber(), 0.25);
  EXPECT_TRUE(mLua.Run(R"(return CS.Engine.GameObject("Ears2"):AddComponent("AudioListener") ~= nil)").AsBool());
  EXPECT_TRUE(mLua.Run("return CS.Engine.AudioListener.pause").AsBool());
}

}  // namespace
