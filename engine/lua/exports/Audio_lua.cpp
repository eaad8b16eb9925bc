/*
 * Gives Lua the facts of an audio clip, playback control of an audio source, and the listener's
 * volume and pause. Clip properties have no setters; a source's time can be set as well as read.
 * The listener's values are static properties, reached through LiveCall without an instance.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindAudioLua(LuaEnv& env) {
  // loadType goes out as a plain integer; no enum for it is bound here.
  ClassBinder<AudioClip>(env, "Engine.AudioClip")
      .Property("length", &AudioClip::length)
      .Property("samples", &AudioClip::samples)
      .Property("channels", &AudioClip::channels)
      .Property("frequency", &AudioClip::frequency)
      .Property("loadType", [](const AudioClip& clip) { return static_cast<int>(clip.loadType()); });
  // clip, loop, volume, mute and playOnAwake are its registered fields.
  ClassBinder<AudioSource>(env, "Engine.AudioSource")
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time, &AudioSource::SetTime)
      .Method("Play", &AudioSource::Play)
      .Method("PlayDelayed", &AudioSource::PlayDelayed)
      .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.PlayOneShot(std::move(clip)); })
      .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> clip, float volumeScale) {
        // Chosen when a volume scale is given; the overload above calls PlayOneShot without one.
        s.PlayOneShot(std::move(clip), volumeScale);
      })
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause);
  ClassBinder<AudioListener>(env, "Engine.AudioListener")
      .StaticProperty("volume", &LiveCall<&AudioListener::volume>::Call, &LiveCall<&AudioListener::SetVolume>::Call)
      .StaticProperty("pause", &LiveCall<&AudioListener::pause>::Call, &LiveCall<&AudioListener::SetPause>::Call);
}

}  // namespace Engine::Lua
