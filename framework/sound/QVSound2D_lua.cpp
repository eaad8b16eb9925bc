/*
 * Gives Lua scripts the sound manager: its static operations for music, effects, switches and
 * listener, its per-instance operations, and the record that describes one effect source. Calls go
 * straight through to the C++ class, which holds the state, so scripts and native code act on the
 * same music source and effect ids. A script keeps the id that PlayEffect returns and passes it to
 * the stop, pause, resume and query functions.
 */
#include "framework/sound/QVSound2D.h"

#include <optional>

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindQVSound2DLua(Engine::Lua::LuaEnv& env) {
  using S = QVSound2D;
  using Clip = S::ClipPtr;
  using Name = const std::string&;
  // The overloaded names need lambdas because a plain member address would be ambiguous between
  // the name and clip forms; the parameter type in each lambda picks the overload. The three
  // switches are bound as properties over their getters and setters, not as the cached flags, so a
  // script's assignment also takes the path that saves the settings store. The clip loader and the
  // cached flags are not bound.
  Engine::Lua::ClassBinder<S>(env, "QVSound2D")
      .Constant("EFFECT_SOURCE_POOL_SIZE", S::EFFECT_SOURCE_POOL_SIZE)
      .Constant("EFFECT_MIN_PLAY_TIME", S::EFFECT_MIN_PLAY_TIME)
      .StaticField("audioClipPathPrefix", &S::audioClipPathPrefix)
      .StaticField("s_lastPlayingBgMusicName", &S::s_lastPlayingBgMusicName)
      .StaticField("s_ClipBuffer", &S::s_ClipBuffer)
      .StaticEvent("OnMuteCallback", S::OnMuteCallback)
      .StaticProperty("Mute", &S::Mute, &S::SetMute)
      .StaticProperty("MuteBackground", &S::MuteBackground, &S::SetMuteBackground)
      .StaticProperty("MuteSoundEffect", &S::MuteSoundEffect, &S::SetMuteSoundEffect)
      // Each by-name form beside its clip form: the first argument's kind chooses.
      .Function("PlayBackgroundMusic", [](Name clip, float volume, float delay) { S::PlayBackgroundMusic(clip, volume, delay); })
      .Function("PlayBackgroundMusic", [](Clip clip, float volume, float delay) { S::PlayBackgroundMusic(clip, volume, delay); })
      .Function("SetBackgroundMusicVolume", &S::SetBackgroundMusicVolume)
      .Function("StopBackgroundMusic", &S::StopBackgroundMusic)
      .Function("PauseBackgroundMusic", &S::PauseBackgroundMusic)
      .Function("ResumeBackgroundMusic", &S::ResumeBackgroundMusic)
      .Function("PlayEffect", [](Name clip, bool loop, float volume, float delay) { return S::PlayEffect(clip, loop, volume, delay); })
      .Function("PlayEffect", [](Clip clip, bool loop, float volume, float delay) { return S::PlayEffect(clip, loop, volume, delay); })
      .Function("PlayEffectOneShot", [](Name clip, float volume) { S::PlayEffectOneShot(clip, volume); })
      .Function("PlayEffectOneShot", [](Clip clip, float volume) { S::PlayEffectOneShot(clip, volume); })
      .Function("StopEffect", &S::StopEffect)
      .Function("StopAllEffect", &S::StopAllEffect)
      .Function("IsPlaying", &S::IsPlaying)
      .Function("PauseEffect", &S::PauseEffect)
      .Function("ResumeEffect", &S::ResumeEffect)
      .Function("FindEffect", &S::FindEffect)
      .Function("RemoveAudioListener", &S::RemoveAudioListener)
      .Function("CreateAudioListener", &S::CreateAudioListener)
      .Method("QueryEffect", &S::QueryEffect)
      .Method("PlayNewEffect", &S::PlayNewEffect)
      .Method("StopEffectImmediate", &S::StopEffectImmediate)
      .Method("StopAllEffectImmediate", &S::StopAllEffectImmediate)
      .Method("CheckEffectAudioSource", &S::CheckEffectAudioSource);

  using Info = S::PlayingEffectInfo;
  // IsPause is not a constructor argument: a new record starts unpaused and a script changes that
  // through the field.
  Engine::Lua::ClassBinder<Info>(env, "QVSound2D.PlayingEffectInfo")
      .Constructor([](Engine::AudioSource* source, std::optional<float> startTime, std::optional<bool> isInPool,
                      std::optional<int> effectId) {
        // Omitted arguments take the C++ defaults: a call with a source and 2.5 gives start time
        // 2.5, not in the pool, id 0. Id 0 lies below the first id handed out, 1025.
        return std::make_shared<Info>(source, startTime.value_or(0), isInPool.value_or(false), effectId.value_or(0));
      })
      .Field("Source", &Info::Source)
      .Field("StartTime", &Info::StartTime)
      .Field("IsInPool", &Info::IsInPool)
      .Field("KeyEffectId", &Info::KeyEffectId)
      .Field("IsPause", &Info::IsPause);
}
