#pragma once
// The app's non-positional sound: one looping music source and any number of
// short effects, each on its own source with an id, under three mute switches
// kept in the settings store. The root object adds the one working instance;
// the static operations act on it. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"

class QVSound2D : public Engine::MonoBehaviour {
  ARBO_TYPE(QVSound2D, Engine::MonoBehaviour)
 public:
  using ClipPtr = std::shared_ptr<Engine::AudioClip>;
  using OnMuteDelegate = std::function<void(bool isMute)>;

  static constexpr int EFFECT_SOURCE_POOL_SIZE = 2;    // effect sources kept for reuse
  static constexpr float EFFECT_MIN_PLAY_TIME = 0.1f;  // younger sources never count as finished

  // One effect source.
  class PlayingEffectInfo {
   public:
    PlayingEffectInfo() = default;
    PlayingEffectInfo(Engine::AudioSource* source, float startTime, bool isInPool, int effectId)
        : Source(source), StartTime(startTime), IsInPool(isInPool), KeyEffectId(effectId) {}

    Engine::Ref<Engine::AudioSource> Source;  // on the manager's object
    float StartTime = 0;                      // real seconds since start when last started
    bool IsInPool = false;                    // a kept source, never destroyed
    int KeyEffectId = 0;                      // its current id, its key in the dictionary
    bool IsPause = false;
  };
  using EffectPtr = std::shared_ptr<PlayingEffectInfo>;

  // ---- class state, for the run
  static inline Engine::PerRun<std::string> audioClipPathPrefix{"Audio/"};
  static inline Engine::PerRun<std::string> s_lastPlayingBgMusicName;
  static inline Engine::PerRun<ClipPtr> s_ClipBuffer;  // the last one-shot played by name
  static inline Engine::PerRun<bool> muteSoundEffectGetted{false};
  static inline Engine::PerRun<bool> muteSoundEffect{false};
  static inline Engine::PerRun<bool> muteBackground{false};
  static inline Engine::PerRun<bool> muteBackgroundGetted{false};
  static inline Engine::PerRun<Engine::Event<bool>> OnMuteCallback;  // the master mute was set

  // Loads a clip by path ("Audio/" + name); filled by the wiring with the loading
  // facade. Unset, every clip is missing.
  static inline Engine::PerRun<std::function<ClipPtr(const std::string& path)>> LoadAudioClipFunc;

  // The working instance, or none.
  static QVSound2D* Instance();

  // ---- music
  // Nothing when the name is the music started last by name (also while paused).
  static void PlayBackgroundMusic(const std::string& audioClip, float volume, float delay);
  static void PlayBackgroundMusic(const ClipPtr& audioClip, float volume, float delay);
  static void SetBackgroundMusicVolume(float volume);
  static void StopBackgroundMusic();
  static void PauseBackgroundMusic();
  static void ResumeBackgroundMusic();

  // ---- effects: ids from 1025 up, never reused; -1 when nothing plays
  static int PlayEffect(const std::string& audioClip, bool loop, float volume, float delay);
  static int PlayEffect(const ClipPtr& audioClip, bool loop, float volume, float delay);
  // Once, on the music source: silent while music is muted.
  static void PlayEffectOneShot(const std::string& audioClip, float volume);
  static void PlayEffectOneShot(const ClipPtr& audioClip, float volume);
  static void StopEffect(int effectId);
  static void StopAllEffect();
  static bool IsPlaying(int effectId);
  static void PauseEffect(int effectId);
  static void ResumeEffect(int effectId);
  static EffectPtr FindEffect(int effectId);

  // ---- switches; setting one saves the settings store at once
  static bool Mute();  // read from the store at every query
  static void SetMute(bool mute);
  static bool MuteBackground();  // read once, then cached
  static void SetMuteBackground(bool mute);
  static bool MuteSoundEffect();  // read once, then cached
  static void SetMuteSoundEffect(bool mute);

  // ---- listener
  static void RemoveAudioListener();
  static void CreateAudioListener();

  // ---- instance operations
  EffectPtr QueryEffect(int effectId) const;
  int PlayNewEffect(const ClipPtr& clip, bool loop, float volume, float delay);
  void StopEffectImmediate(int effectId);
  void StopAllEffectImmediate();
  // Destroys the finished sources beyond the pool once three or more are held.
  void CheckEffectAudioSource();

  Engine::AudioSource* BackgroundSource() const { return m_bgAudioSource.Get(); }
  Engine::AudioListener* Listener() const { return m_audioListener.Get(); }
  // Every held effect, by id.
  const std::map<int, EffectPtr>& Effects() const { return m_allEffectDict; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  Engine::Routine CheckEffectsEverySecond();
  static ClipPtr LoadClip(const std::string& name);

  static inline Engine::PerRun<Engine::Ref<QVSound2D>> s_instance;
  Engine::Ref<Engine::AudioListener> m_audioListener;
  Engine::Ref<Engine::AudioSource> m_bgAudioSource;
  int m_lastEffectId = 1024;
  // Ids only grow, so the map's order is the order the effects were added in.
  std::map<int, EffectPtr> m_allEffectDict;
};
