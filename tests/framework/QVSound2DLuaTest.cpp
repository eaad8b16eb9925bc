/*
 * Drives the sound component from Lua: short scripts call it through CS.QVSound2D, and checks on
 * the C++ side look at the same state, so both views have to agree. The tests cover playing by
 * name or clip, the mute switches with their callback, and effect records read and written by
 * scripts.
 */
#include "engine/lua/LuaExports.h"
#include "framework/FrameworkLua.h"
#include "tests/framework/SoundFixture.h"
#include "tests/support/LuaScratch.h"

namespace {

class QVSound2DLuaTest : public ArboTest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The exports are registered before the Lua state opens, on top of what the base fixture has
    // set up. TearDown goes the other way, closing Lua before the base is torn down.
    RegisterFrameworkLua();
    mLua.Open("test");
  }
  void TearDown() override {
    mLua.Close();
    SoundFixture::TearDown();
  }
  ArboTest::LuaScratch mLua;
};

TEST_F(QVSound2DLuaTest, ScriptsPlayEffectsAndMusicByNameOrClip) {
  QVSound2D* sound = MakeSound();
  // Ids start at 1025; a missing clip gives -1 and uses up no id, so the clip form below gets
  // 1026.
  EXPECT_EQ(mLua.Run(R"(return CS.QVSound2D.PlayEffect("click", false, 1, 0))").AsInt(), 1025);
  EXPECT_EQ(mLua.Run(R"(return CS.QVSound2D.PlayEffect("nope", false, 1, 0))").AsInt(), -1);
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.IsPlaying(1025)").AsBool());
  EXPECT_EQ(mLua.Run("return CS.QVSound2D.FindEffect(1025).KeyEffectId").AsInt(), 1025);
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.FindEffect(1025).IsInPool").AsBool());
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.FindEffect(1025).Source.isPlaying").AsBool());
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.FindEffect(4242) == nil").AsBool());
  // A clip object chooses the clip form.
  EXPECT_EQ(mLua.Run("return CS.QVSound2D.PlayEffect(CS.QVSound2D.FindEffect(1025).Source.clip, true, 0.5, 0)").AsInt(),
            1026);
  mLua.Run(R"(CS.QVSound2D.PauseEffect(1026); CS.QVSound2D.ResumeEffect(1026); CS.QVSound2D.StopEffect(1026)
              CS.QVSound2D.StopAllEffect())");
  EXPECT_FALSE(QVSound2D::IsPlaying(1026));

  mLua.Run(R"(CS.QVSound2D.PlayBackgroundMusic("theme", 0.5, 0))");
  EXPECT_EQ(mLua.Run("return CS.QVSound2D.s_lastPlayingBgMusicName").AsString(), "theme");
  EXPECT_TRUE(sound->BackgroundSource()->isPlaying());
  mLua.Run(R"(CS.QVSound2D.SetBackgroundMusicVolume(0.25); CS.QVSound2D.PauseBackgroundMusic())");
  EXPECT_EQ(sound->BackgroundSource()->volume, 0.25f);
  EXPECT_FALSE(sound->BackgroundSource()->isPlaying());
  mLua.Run(R"(CS.QVSound2D.ResumeBackgroundMusic(); CS.QVSound2D.PlayEffectOneShot("pop", 1))");
  // The loader is asked for the prefix plus the name: "Audio/" and "pop".
  EXPECT_EQ(mLoads["Audio/pop"], 1);
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.s_ClipBuffer.name == 'pop'").AsBool());
  mLua.Run("CS.QVSound2D.StopBackgroundMusic()");
  EXPECT_EQ(QVSound2D::s_lastPlayingBgMusicName.Value(), "");
  EXPECT_EQ(mLua.Run("return CS.QVSound2D.audioClipPathPrefix").AsString(), "Audio/");
  EXPECT_EQ(mLua.Run("return CS.QVSound2D.EFFECT_SOURCE_POOL_SIZE").AsInt(), 2);
}

TEST_F(QVSound2DLuaTest, ScriptsSetTheSwitchesAndHearOfTheMasterMute) {
  MakeSound();
  // "+" adds the function to the callback. told is a Lua global, so the next chunk can read it;
  // three switches are set but it holds a single "true", as the master mute alone reports.
  mLua.Run(R"(
    told = {}
    CS.QVSound2D.OnMuteCallback("+", function(mute) told[#told + 1] = tostring(mute) end)
    CS.QVSound2D.Mute = true
    CS.QVSound2D.MuteBackground = true
    CS.QVSound2D.MuteSoundEffect = true
  )");
  EXPECT_EQ(mLua.Run("return table.concat(told, ',')").AsString(), "true");
  EXPECT_EQ(Engine::AudioListener::volume(), 0);
  EXPECT_TRUE(QVSound2D::MuteBackground() && QVSound2D::MuteSoundEffect());
  EXPECT_TRUE(mLua.Run("return CS.QVSound2D.Mute and CS.QVSound2D.MuteBackground and CS.QVSound2D.MuteSoundEffect").AsBool());
  // Effects are muted now, so a clip that exists gives -1 too.
  EXPECT_EQ(mLua.Run(R"(return CS.QVSound2D.PlayEffect("click", false, 1, 0))").AsInt(), -1);
  mLua.Run("CS.QVSound2D.RemoveAudioListener(); CS.QVSound2D.CreateAudioListener()");
}

TEST_F(QVSound2DLuaTest, EffectRecordsAreMadeAndChangedFromScripts) {
  MakeSound();
  QVSound2D::PlayEffect("click", false, 1, 0);
  EXPECT_EQ(mLua.Run("local e = CS.QVSound2D.PlayingEffectInfo() return e.KeyEffectId").AsInt(), 0);
  // The arguments are source, start time, pool flag and id; IsPause is not among them and starts
  // false.
  EXPECT_EQ(mLua.Run(R"(
    local e = CS.QVSound2D.PlayingEffectInfo(CS.QVSound2D.FindEffect(1025).Source, 1.5, true, 7)
    return tostring(e.StartTime) .. " " .. tostring(e.IsInPool) .. " " .. e.KeyEffectId .. " " .. tostring(e.IsPause))")
                .AsString(),
            "1.5 true 7 false");
  // The write has to reach the held record, not a copy, for the C++ look-up to see it.
  mLua.Run("CS.QVSound2D.FindEffect(1025).IsPause = true");
  EXPECT_TRUE(QVSound2D::FindEffect(1025)->IsPause);
}

}  // namespace
