#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Component.h"

namespace Engine {

// Plays a clip into the mix (AudioMixer), non-positional. The source advances on
// the unscaled clock from the frame it was started in; the fields are read as it
// plays, so a change of volume, mute or loop takes effect at once. Giving it
// another clip while it plays stops the clip it played. A disabled source is
// stopped, as is one whose object is deactivated.
class AudioSource final : public Component {
  ARBO_TYPE(AudioSource, Component)
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1;  // 0..1, clamped as it plays
  bool mute = false;  // silent, though it goes on playing
  bool playOnAwake = true;  // plays its clip when enabled
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"clip", &AudioSource::clip}, FieldDef{"loop", &AudioSource::loop},
                      FieldDef{"volume", &AudioSource::volume}, FieldDef{"mute", &AudioSource::mute},
                      FieldDef{"playOnAwake", &AudioSource::playOnAwake}};
  }

  // Starts the clip from its start; a paused source resumes where it was instead.
  // A stopped source starts at time (0 unless set while stopped).
  void Play();
  // Starts the clip after delay seconds (of the unscaled clock), from its start;
  // a paused source is unpaused and restarted.
  void PlayDelayed(float delay);
  // Plays a clip once beside the source's own, at volume x volumeScale, at once;
  // mute, pause and stop act on it too. Several may sound at once.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
  // Ends the clip and every one-shot; time goes back to 0.
  void Stop();
  // Holds the clip and the one-shots where they are (a delay waits too).
  void Pause();
  void UnPause();

  // Playing, waiting out its delay, or sounding a one-shot; false while paused.
  bool isPlaying() const;
  // Seconds into the clip; set it to seek (clamped to the clip).
  float time() const;
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioMixer;
  // The clip plays, or waits out its delay (and is still the source's clip).
  bool MainActive() const { return mMainActive && mMain.clip && mMain.clip == clip; }
  bool CanPlay() const;
  void StartMain(int64_t startFrame, bool fromStart);

  AudioVoice mMain;
  bool mMainActive = false;  // started, not yet ended or stopped
  int64_t mStartFrame = 0;   // the mixer's playback frame the clip begins at (a delay)
  std::vector<AudioVoice> mOneShots;
  bool mPaused = false;
  int64_t mPausedAt = 0;     // the playback frame the pause began at
};

}  // namespace Engine
