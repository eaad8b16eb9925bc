/*
 * Checks the sound component end to end: effects get ids and reuse audio sources, music and
 * one-shots go through a separate looping source, and three mute switches persist in the settings
 * store. A frame is 1/60 s, so a Step count is also a time; the tests look at ids, source counts,
 * clip loads and the output. Order matters: without a component nothing plays, and mutes set
 * earlier are picked up when it wakes.
 */
#include "framework/sound/QVSound2D.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "tests/framework/SoundFixture.h"

namespace {

using Engine::AudioListener;

class QVSound2DTest : public ArboTest::SoundFixture {};

TEST_F(QVSound2DTest, WakeAddsTheListenerAndALoopingMusicSource) {
  QVSound2D* sound = MakeSound();
  EXPECT_EQ(QVSound2D::Instance(), sound);
  ASSERT_TRUE(sound->Listener());
  ASSERT_TRUE(sound->BackgroundSource());
  EXPECT_TRUE(sound->BackgroundSource()->loop);
  EXPECT_FALSE(sound->BackgroundSource()->playOnAwake);
  EXPECT_FALSE(sound->BackgroundSource()->mute);
  EXPECT_EQ(AudioListener::volume(), 1);
  // This is the music source; effect sources are made when needed, so later counts are one more
  // than the effect sources.
  EXPECT_EQ(SourceCount(), 1u);
}

TEST_F(QVSound2DTest, ASecondComponentStaysInert) {
  QVSound2D* first = MakeSound();
  auto* other = Engine::GameObject::Create("Other");
  other->AddComponent<QVSound2D>();
  EXPECT_EQ(QVSound2D::Instance(), first);
  EXPECT_TRUE(other->GetComponents<Engine::AudioSource>().empty());
  EXPECT_FALSE(other->GetComponent<Engine::AudioListener>());
}

TEST_F(QVSound2DTest, EffectIdsStartAt1025AndAreNeverReused) {
  MakeSound();
  struct Row {
    const char* what;
    int framesBefore;
    std::function<int()> play;
    int id;
  };
  auto byName = [](const char* name) { return [name] { return QVSound2D::PlayEffect(name, false, 1, 0); }; };
  // The rows build on each other. 1025 is stopped right after its start, too young for reuse, so
  // 1027 gets a new source; 30 frames later 1028 takes over the source of 1025, whose entry goes.
  // Failed plays return -1 and use up no id, so 1030 follows 1029 after three of them.
  const std::vector<Row> rows = {
      {"the first", 0, byName("click"), 1025},
      {"the next", 0, byName("pop"), 1026},
      {"after a stop, a new source", 0, [] { QVSound2D::StopEffect(1025); return QVSound2D::PlayEffect("click", false, 1, 0); }, 1027},
      {"a reused source gets a new id", 30, byName("click"), 1028},
      {"by clip", 0, [] { return QVSound2D::PlayEffect(Engine::Resources::Load<Engine::AudioClip>("Audio/pop"), false, 1, 0); }, 1029},
      {"a missing clip", 0, byName("nope"), -1},
      {"a clip that does not parse", 0, byName("broken"), -1},
      {"muted effects", 0, [] { QVSound2D::SetMuteSoundEffect(true); return QVSound2D::PlayEffect("click", false, 1, 0); }, -1},
      {"the ids go on", 0, [] { QVSound2D::SetMuteSoundEffect(false); return QVSound2D::PlayEffect("click", false, 1, 0); }, 1030},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Step(row.framesBefore);
    EXPECT_EQ(row.play(), row.id);
  }
  EXPECT_FALSE(QVSound2D::FindEffect(1025));  // its source went to 1028
  ASSERT_TRUE(QVSound2D::FindEffect(1028));
  EXPECT_EQ(QVSound2D::FindEffect(1028)->KeyEffectId, 1028);
  EXPECT_EQ(LogCount("QVSound2D: not found audio clip nope"), 1);
  EXPECT_EQ(LogCount("QVSound2D: not found audio clip broken"), 1);
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 2u);
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);  // the clip that does not parse
  // rfind with position 0 can match at the start alone, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error)[0].rfind("Cannot read \"Resources/Audio/broken.wav\": ", 0), 0u);
}

TEST_F(QVSound2DTest, TwoFinishedEffectsLetAThirdReuseASource) {
  QVSound2D* sound = MakeSound();
  EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), 1025);
  EXPECT_EQ(QVSound2D::PlayEffect("pop", false, 1, 0), 1026);
  EXPECT_EQ(SourceCount(), 3u);
  Step(30);
  EXPECT_FALSE(QVSound2D::IsPlaying(1025));
  EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), 1027);
  // 1027 took a finished source: still 3 with the music. Its entry replaced 1025 while 1026 stays,
  // so two entries remain.
  EXPECT_EQ(SourceCount(), 3u);
  EXPECT_EQ(sound->Effects().size(), 2u);
  EXPECT_TRUE(QVSound2D::IsPlaying(1027));
  EXPECT_FALSE(QVSound2D::FindEffect(1025));
  EXPECT_TRUE(QVSound2D::FindEffect(1027)->IsInPool);
}

TEST_F(QVSound2DTest, ASourceYoungerThanATenthOfASecondIsNotReused) {
  MakeSound();
  QVSound2D::PlayEffect("click", false, 1, 0);
  QVSound2D::StopEffect(1025);  // stopped at once, but only now started
  Step(5);                      // 0.083 s
  QVSound2D::PlayEffect("click", false, 1, 0);
  // Below 0.1 s the stopped source is left alone, so a second effect source appears: 3 with the
  // music.
  EXPECT_EQ(SourceCount(), 3u);
  Step(2);  // 0.117 s
  QVSound2D::StopEffect(1026);
  // Seven frames after its start the source of 1025 qualifies, while that of 1026 is two frames
  // old; the count stays at 3 and the entry 1025 disappears.
  QVSound2D::PlayEffect("click", false, 1, 0);
  EXPECT_EQ(SourceCount(), 3u);
  EXPECT_FALSE(QVSound2D::FindEffect(1025));
}

TEST_F(QVSound2DTest, TheCleanUpEverySecondKeepsThePoolAndWhatStillPlays) {
  struct Case {
    const char* name;
    std::function<void()> afterPlaying;  // the effects are 1025 to 1028
    size_t entries, sources;
  };
  // Of the four effects 1025 and 1026 belong to the pool and stay. 1027 and 1028 go once finished,
  // unless one is paused or looping, which leaves 3 entries; sources are the entries plus the
  // music. At time scale 0 the check does not fall due and the four remain.
  const std::vector<Case> cases = {
      {"four finished", [] {}, 2, 3},
      {"one of them paused", [] { QVSound2D::PauseEffect(1028); }, 3, 4},
      {"one of them looping", [] { QVSound2D::FindEffect(1027)->Source->loop = true; }, 3, 4},
      {"no game time passes", [] { Engine::Time::SetTimeScale(0); }, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    QVSound2D* sound = MakeSound();
    for (int i = 0; i < 4; ++i) QVSound2D::PlayEffect("click", false, 1, 0);
    c.afterPlaying();
    // 50 frames are 0.83 s, before the first check; the 20 after them reach 1.17 s.
    Step(50);  // finished, but the first check comes one second after the start
    EXPECT_EQ(sound->Effects().size(), 4u);
    Step(20);
    EXPECT_EQ(sound->Effects().size(), c.entries);
    EXPECT_EQ(SourceCount(), c.sources);
    EXPECT_TRUE(QVSound2D::FindEffect(1025) && QVSound2D::FindEffect(1026));  // the pool
  }
}

TEST_F(QVSound2DTest, StopKeepsAPooledEntryAndDropsAnUnpooledOne) {
  QVSound2D* sound = MakeSound();
  // Looping keeps the effects playing, so an entry that vanishes was removed by a stop and not by
  // running out.
  for (int i = 0; i < 4; ++i) QVSound2D::PlayEffect("click", true, 1, 0);
  QVSound2D::StopEffect(1025);
  ASSERT_TRUE(QVSound2D::FindEffect(1025));
  EXPECT_FALSE(QVSound2D::IsPlaying(1025));
  EXPECT_FALSE(QVSound2D::FindEffect(1025)->Source->clip);
  QVSound2D::StopEffect(1027);
  EXPECT_FALSE(QVSound2D::FindEffect(1027));
  QVSound2D::StopEffect(-1);
  QVSound2D::StopEffect(4242);
  Step();
  // The music plus 1025, 1026 and 1028; the source of 1027 is gone after the step. Ids not held,
  // such as -1 and 4242, changed nothing.
  EXPECT_EQ(SourceCount(), 4u);
  QVSound2D::PauseEffect(1028);
  // A paused effect is stopped as well: 1028 goes, the two pooled entries stay, and a frame later
  // 3 sources are left.
  QVSound2D::StopAllEffect();
  EXPECT_EQ(sound->Effects().size(), 2u);
  EXPECT_FALSE(QVSound2D::IsPlaying(1026));
  EXPECT_FALSE(QVSound2D::FindEffect(1026)->IsPause);
  Step();
  EXPECT_EQ(SourceCount(), 3u);
}

TEST_F(QVSound2DTest, APausedEffectHoldsAndIsNeverReused) {
  MakeSound();
  const int id = QVSound2D::PlayEffect("click", true, 0.5f, 0);
  Step(2);
  EXPECT_FLOAT_EQ(Last(), 0.25f);
  QVSound2D::PauseEffect(id);
  EXPECT_FALSE(QVSound2D::IsPlaying(id));
  EXPECT_TRUE(QVSound2D::FindEffect(id)->IsPause);
  Step(30);
  EXPECT_FLOAT_EQ(Last(), 0);
  // The paused source is old enough and silent, yet it must be kept for the resume, so "pop" gets
  // a source of its own: 3 with the music.
  QVSound2D::PlayEffect("pop", false, 1, 0);
  EXPECT_EQ(SourceCount(), 3u);
  QVSound2D::ResumeEffect(id);
  EXPECT_TRUE(QVSound2D::IsPlaying(id));
  EXPECT_FALSE(QVSound2D::FindEffect(id)->IsPause);
  QVSound2D::PauseEffect(999);  // not held: ignored
  QVSound2D::ResumeEffect(999);
}

TEST_F(QVSound2DTest, DelayedEffectsWaitAndTheVolumeIsTheEffects) {
  MakeSound();
  const int id = QVSound2D::PlayEffect("click", false, 0.5f, 0.25f);
  // 0.25 s are 15 frames: after 14 the effect counts as playing but is silent, after 16 it is
  // heard.
  Step(14);
  EXPECT_TRUE(QVSound2D::IsPlaying(id));
  EXPECT_FALSE(Audible(QVSound2D::FindEffect(id)->Source.Get()));
  Step(2);
  EXPECT_TRUE(Audible(QVSound2D::FindEffect(id)->Source.Get()));
  Step();
  EXPECT_FLOAT_EQ(Last(), 0.25f);
}

TEST_F(QVSound2DTest, BackgroundMusicByNameStartsOnceUntilItIsStopped) {
  QVSound2D* sound = MakeSound();
  Engine::AudioSource* music = sound->BackgroundSource();
  QVSound2D::PlayBackgroundMusic("theme", 0.5f, 0);
  EXPECT_EQ(mLoads["Audio/theme"], 1);
  EXPECT_TRUE(LogContains("PlayBackgroundMusic Audio/theme"));
  EXPECT_EQ(QVSound2D::s_lastPlayingBgMusicName.Value(), "theme");
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->volume, 0.5f);
  Step();
  EXPECT_TRUE(Audible(music));

  struct Row {
    const char* what;
    std::function<void()> act;
    int loads;
    bool playing;
  };
  // Each row continues from the one before. A name equal to the last one is ignored, even while
  // paused; a missing clip leaves the running theme and its name alone; the stop clears the name,
  // so the theme loads a second time.
  const std::vector<Row> rows = {
      {"the same name again", [] { QVSound2D::PlayBackgroundMusic("theme", 1, 0); }, 1, true},
      {"paused", [] { QVSound2D::PauseBackgroundMusic(); }, 1, false},
      {"the same name while paused", [] { QVSound2D::PlayBackgroundMusic("theme", 1, 0); }, 1, false},
      {"resumed", [] { QVSound2D::ResumeBackgroundMusic(); }, 1, true},
      {"a missing name", [] { QVSound2D::PlayBackgroundMusic("nothing", 1, 0); }, 1, true},
      {"stopped", [] { QVSound2D::StopBackgroundMusic(); }, 1, false},
      {"the same name after the stop", [] { QVSound2D::PlayBackgroundMusic("theme", 1, 0); }, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.act();
    Step();
    EXPECT_EQ(mLoads["Audio/theme"], row.loads);
    EXPECT_EQ(music->isPlaying(), row.playing);
  }
  EXPECT_EQ(LogCount("PlayBackgroundMusic Audio/theme"), 2);
  EXPECT_EQ(LogCount("QVSound2D: not found audio clip nothing"), 1);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());  // the music's misses are info lines
  EXPECT_EQ(QVSound2D::s_lastPlayingBgMusicName.Value(), "theme");
  QVSound2D::SetBackgroundMusicVolume(0.25f);
  EXPECT_EQ(music->volume, 0.25f);
}

TEST_F(QVSound2DTest, MusicStartsAfterItsDelay) {
  QVSound2D* sound = MakeSound();
  QVSound2D::PlayBackgroundMusic("theme", 1, 0.5f);
  // 0.5 s are 30 frames, so the music is silent after 29 and sounds after 31.
  Step(29);
  EXPECT_FALSE(Audible(sound->BackgroundSource()));
  Step(2);
  EXPECT_TRUE(Audible(sound->BackgroundSource()));
}

TEST_F(QVSound2DTest, TheSwitchesAndWhatTheyLetThrough) {
  struct Case {
    const char* name;
    std::function<void()> mute;
    std::function<void(QVSound2D&)> play;
    bool audible;  // the music source, after one frame
    int loadsOfClick;
  };
  auto oneShot = [](QVSound2D&) { QVSound2D::PlayEffectOneShot("click", 1); };
  // One-shots sound on the music source, so its mute silences them although the clip loads; the
  // effects mute stops them before the load. Loads are counted in the component's loader, which
  // the clip form bypasses: hence 0 there despite the sound.
  const std::vector<Case> cases = {
      {"nothing muted: a one-shot sounds on the music source", [] {}, oneShot, true, 1},
      {"effects muted: a one-shot plays nothing, nothing loads", [] { QVSound2D::SetMuteSoundEffect(true); }, oneShot, false, 0},
      {"music muted: a one-shot is silent", [] { QVSound2D::SetMuteBackground(true); }, oneShot, false, 1},
      {"music muted: the music is silent", [] { QVSound2D::SetMuteBackground(true); },
       [](QVSound2D&) { QVSound2D::PlayBackgroundMusic("theme", 1, 0); }, false, 0},
      {"all muted: the listener is at 0", [] { QVSound2D::SetMute(true); }, oneShot, false, 1},
      {"a one-shot by clip", [] {},
       [](QVSound2D&) { QVSound2D::PlayEffectOneShot(Engine::Resources::Load<Engine::AudioClip>("Audio/click"), 1); }, true, 0},
      {"a missing one-shot", [] {}, [](QVSound2D&) { QVSound2D::PlayEffectOneShot("nope", 1); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    // Mutes survive a reopen, so the switches of the previous case are wiped before the component
    // wakes and reads them.
    Engine::PlayerPrefs::DeleteAll();
    QVSound2D* sound = MakeSound();
    c.mute();
    c.play(*sound);
    Step();
    EXPECT_EQ(Audible(sound->BackgroundSource()), c.audible);
    EXPECT_EQ(Last() != 0, c.audible);
    EXPECT_EQ(mLoads["Audio/click"], c.loadsOfClick);
  }
}

TEST_F(QVSound2DTest, MutingEffectsLetsThosePlayingGoOn) {
  MakeSound();
  const int id = QVSound2D::PlayEffect("click", true, 1, 0);
  QVSound2D::SetMuteSoundEffect(true);
  EXPECT_EQ(QVSound2D::PlayEffect("click", true, 1, 0), -1);
  Step(3);
  EXPECT_TRUE(QVSound2D::IsPlaying(id));
  // Still at the full 0.5: the mute blocks new effects and leaves the looping one.
  EXPECT_FLOAT_EQ(Last(), 0.5f);
}

TEST_F(QVSound2DTest, TheMasterMuteSetsTheListenerAndTellsItsListeners) {
  MakeSound();
  std::vector<bool> told;
  QVSound2D::OnMuteCallback.Add([&](bool mute) { told.push_back(mute); });
  QVSound2D::SetMute(true);
  EXPECT_EQ(AudioListener::volume(), 0);
  EXPECT_TRUE(QVSound2D::Mute());
  QVSound2D::SetMute(false);
  EXPECT_EQ(AudioListener::volume(), 1);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // Read from the store at every query.
  Engine::PlayerPrefs::SetInt("isSound2DMute", 1);
  EXPECT_TRUE(QVSound2D::Mute());
  // A stored 1 means muted; 2 reads as not muted.
  Engine::PlayerPrefs::SetInt("isSound2DMute", 2);
  EXPECT_FALSE(QVSound2D::Mute());
}

TEST_F(QVSound2DTest, TheMusicAndEffectSwitchesAreReadOnceThenCached) {
  Engine::PlayerPrefs::SetInt("isSound2DMuteBackground", 1);
  EXPECT_TRUE(QVSound2D::MuteBackground());
  // The first query has cached true, so the changed store is not seen; the component made below
  // starts muted from that cache though the store says 0.
  Engine::PlayerPrefs::SetInt("isSound2DMuteBackground", 0);
  EXPECT_TRUE(QVSound2D::MuteBackground());
  EXPECT_FALSE(QVSound2D::MuteSoundEffect());
  Engine::PlayerPrefs::SetInt("isSound2DMuteSoundEffect", 1);
  EXPECT_FALSE(QVSound2D::MuteSoundEffect());
  QVSound2D* sound = MakeSound();
  EXPECT_TRUE(sound->BackgroundSource()->mute);
  QVSound2D::SetMuteBackground(false);
  EXPECT_FALSE(sound->BackgroundSource()->mute);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isSound2DMuteBackground"), 0);
}

TEST_F(QVSound2DTest, MutesSurviveAReopenOfTheSettingsStore) {
  struct Switch {
    const char* key;
    std::function<void(bool)> set;
    std::function<bool()> get;
  };
  const std::vector<Switch> switches = {
      {"isSound2DMute", &QVSound2D::SetMute, &QVSound2D::Mute},
      {"isSound2DMuteBackground", &QVSound2D::SetMuteBackground, &QVSound2D::MuteBackground},
      {"isSound2DMuteSoundEffect", &QVSound2D::SetMuteSoundEffect, &QVSound2D::MuteSoundEffect},
  };
  for (bool mute : {true, false}) {
    SCOPED_TRACE(mute ? "muted" : "unmuted");
    MakeSound();
    // The second round starts from a store that holds 1 for each switch, so false has to be
    // written too and cannot pass as a mere default.
    for (const Switch& s : switches) s.set(mute);
    Reopen();  // no save by the test: each setter saved
    for (const Switch& s : switches) {
      SCOPED_TRACE(s.key);
      EXPECT_EQ(s.get(), mute);
      EXPECT_EQ(Engine::PlayerPrefs::GetInt(s.key), mute ? 1 : 0);
    }
    QVSound2D* sound = MakeSound();
    EXPECT_EQ(AudioListener::volume(), mute ? 0 : 1);
    EXPECT_EQ(sound->BackgroundSource()->mute, mute);
    // With effects muted the play gives -1; otherwise the new component hands out its first id,
    // 1025.
    EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), mute ? -1 : 1025);
    Reopen();
  }
}

TEST_F(QVSound2DTest, WithoutAnInstanceTheByNameFormsStillLoad) {
  EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), -1);
  // PlayEffect and PlayBackgroundMusic load the clip even when there is no instance to play it,
  // whereas a one-shot without an instance loads nothing.
  EXPECT_EQ(mLoads["Audio/click"], 1);
  QVSound2D::PlayBackgroundMusic("theme", 1, 0);
  EXPECT_EQ(mLoads["Audio/theme"], 1);
  EXPECT_EQ(QVSound2D::s_lastPlayingBgMusicName.Value(), "");  // nothing played it
  QVSound2D::PlayEffectOneShot("pop", 1);
  EXPECT_EQ(mLoads["Audio/pop"], 0);
  EXPECT_FALSE(QVSound2D::IsPlaying(1025));
  EXPECT_FALSE(QVSound2D::FindEffect(1025));
  QVSound2D::StopEffect(1025);
  QVSound2D::StopAllEffect();
  QVSound2D::PauseBackgroundMusic();
  QVSound2D::RemoveAudioListener();
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());

  QVSound2D* sound = MakeSound();
  QVSound2D::PlayBackgroundMusic("theme", 1, 0);
  // The earlier call left no name behind, so this one is not taken for a repeat and loads again.
  EXPECT_EQ(mLoads["Audio/theme"], 2);
  EXPECT_TRUE(sound->BackgroundSource()->isPlaying());
}

TEST_F(QVSound2DTest, WithoutALoaderEveryClipIsMissing) {
  // A null loader acts like a missing clip: the play gives -1 and the name is logged.
  QVSound2D::LoadAudioClipFunc = nullptr;
  MakeSound();
  EXPECT_EQ(QVSound2D::PlayEffect("click", false, 1, 0), -1);
  EXPECT_TRUE(LogContains("QVSound2D: not found audio clip click"));
}

TEST_F(QVSound2DTest, TheListenerCanBeRemovedAndMadeAgain) {
  QVSound2D* sound = MakeSound();
  QVSound2D::PlayBackgroundMusic("theme", 1, 0);
  Step();
  EXPECT_TRUE(Audible(sound->BackgroundSource()));
  QVSound2D::RemoveAudioListener();
  // The record is cleared at once, and the component itself is gone after the next step; without a
  // listener the playing music is not audible.
  EXPECT_FALSE(sound->Listener());
  Step();
  EXPECT_FALSE(mSoundObject->GetComponent<Engine::AudioListener>());
  EXPECT_FALSE(Audible(sound->BackgroundSource()));
  QVSound2D::CreateAudioListener();
  QVSound2D::CreateAudioListener();  // one is recorded: no second
  EXPECT_EQ(mSoundObject->GetComponents<Engine::AudioListener>().size(), 1u);
  Step();
  EXPECT_TRUE(Audible(sound->BackgroundSource()));
}

}  // namespace
