/*
 * Plays one looping music track and many effects through audio sources on the game object of a
 * single live component. The static calls look that component up with Instance() and mostly do
 * nothing, or answer -1, when there is none. Each effect gets a fresh id, its key in
 * m_allEffectDict. Finished entries are reused by PlayNewEffect, and a sweep each second destroys
 * finished ones outside the pool. The three mute switches are kept in the player preferences.
 */
#include "framework/sound/QVSound2D.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/storage/PlayerPrefs.h"

namespace {

// These keys name stored settings; changing one loses the choice a player has already saved.
const std::string kMuteKey = "isSound2DMute";
const std::string kMuteBackgroundKey = "isSound2DMuteBackground";
const std::string kMuteSoundEffectKey = "isSound2DMuteSoundEffect";

// A key that was never stored reads as 0, so sound starts unmuted.
bool StoredMute(const std::string& key) { return Engine::PlayerPrefs::GetInt(key, 0) == 1; }

void StoreMute(const std::string& key, bool mute) {
  Engine::PlayerPrefs::SetInt(key, mute ? 1 : 0);
  Engine::PlayerPrefs::Save();
}

std::string NotFound(const std::string& name) { return "QVSound2D: not found audio clip " + Engine::Log::Quote(name); }

// Finished: not playing, not paused, and past the shortest play time.
bool IsFinished(const QVSound2D::PlayingEffectInfo& effect, float now) {
  // A source that no longer exists counts as not playing.
  const Engine::AudioSource* source = effect.Source.Get();
  return !(source && source->isPlaying()) && !effect.IsPause && now - effect.StartTime > QVSound2D::EFFECT_MIN_PLAY_TIME;
}

}  // namespace

const Engine::TypeInfo& QVSound2D::StaticType() {
  static const auto& t = Engine::TypeBuilder<QVSound2D>("QVSound2D").Done();
  return t;
}

// A component waiting to be destroyed counts as gone, so a replacement can take over in Awake
// before the old one disappears.
QVSound2D* QVSound2D::Instance() {
  QVSound2D* instance = s_instance.Get();
  return instance && !instance->IsDestroyRequested() ? instance : nullptr;
}

// Null when no loader is set; otherwise the loader gets the prefix and the name joined.
QVSound2D::ClipPtr QVSound2D::LoadClip(const std::string& name) {
  return LoadAudioClipFunc ? LoadAudioClipFunc(audioClipPathPrefix.Value() + name) : nullptr;
}

void QVSound2D::Awake() {
  if (Instance()) return;  // a second component stays inert
  s_instance = this;
  if (!m_audioListener) m_audioListener = gameObject()->AddComponent<Engine::AudioListener>();
  // The overall mute works through the listener volume, so the stored choice has to be applied
  // again at startup.
  Engine::AudioListener::SetVolume(Mute() ? 0 : 1);
  auto* music = gameObject()->AddComponent<Engine::AudioSource>();
  music->loop = true;
  music->playOnAwake = false;
  music->mute = MuteBackground();
  m_bgAudioSource = music;
}

void QVSound2D::Start() {
  // A second component must not run the sweep.
  if (Instance() == this) StartCoroutine(CheckEffectsEverySecond());
}

Engine::Routine QVSound2D::CheckEffectsEverySecond() {
  for (;;) {
    co_await Engine::WaitForSeconds{1};
    CheckEffectAudioSource();
  }
}

// ---- music

void QVSound2D::PlayBackgroundMusic(const std::string& audioClip, float volume, float delay) {
  // Asking again for the remembered track leaves it as it is, so the new volume and delay are
  // ignored. StopBackgroundMusic clears the name, which lets the same track start again.
  if (audioClip == s_lastPlayingBgMusicName.Value()) return;
  ClipPtr clip = LoadClip(audioClip);
  Engine::Log::Info("PlayBackgroundMusic " + audioClipPathPrefix.Value() + Engine::Log::Quote(audioClip));
  if (!clip) {
    Engine::Log::Info(NotFound(audioClip));
    return;
  }
  // Remembered only when it plays, so the same name plays once an instance exists.
  if (!Instance()) return;
  s_lastPlayingBgMusicName = audioClip;
  PlayBackgroundMusic(clip, volume, delay);
}

void QVSound2D::PlayBackgroundMusic(const ClipPtr& audioClip, float volume, float delay) {
  QVSound2D* instance = Instance();
  Engine::AudioSource* music = instance ? instance->BackgroundSource() : nullptr;
  if (!music) return;
  music->clip = audioClip;
  music->volume = volume;
  music->PlayDelayed(delay);
  // Muted music still runs, silently, so switching the mute off makes it audible at its current
  // position.
  if (MuteBackground()) music->mute = true;
}

void QVSound2D::SetBackgroundMusicVolume(float volume) {
  if (QVSound2D* instance = Instance())
    if (Engine::AudioSource* music = instance->BackgroundSource()) music->volume = volume;
}

void QVSound2D::StopBackgroundMusic() {
  // Cleared even without an instance, so the next request by name isn't taken for a repeat.
  s_lastPlayingBgMusicName = "";
  if (QVSound2D* instance = Instance())
    if (Engine::AudioSource* music = instance->BackgroundSource()) music->Stop();
}

void QVSound2D::PauseBackgroundMusic() {
  if (QVSound2D* instance = Instance())
    if (Engine::AudioSource* music = instance->BackgroundSource()) music->Pause();
}

void QVSound2D::ResumeBackgroundMusic() {
  if (QVSound2D* instance = Instance())
    if (Engine::AudioSource* music = instance->BackgroundSource()) music->Play();
}

// ---- effects

int QVSound2D::PlayEffect(const std::string& audioClip, bool loop, float volume, float delay) {
  // The clip is loaded before the overload checks the mute switch, so a missing clip is reported
  // even while effects are muted.
  ClipPtr clip = LoadClip(audioClip);
  if (!clip) {
    Engine::Log::Warning(NotFound(audioClip));
    return -1;
  }
  return PlayEffect(clip, loop, volume, delay);
}

// The id is the handle for stopping, pausing and querying. -1 means nothing was started, and
// StopEffect ignores it.
int QVSound2D::PlayEffect(const ClipPtr& audioClip, bool loop, float volume, float delay) {
  QVSound2D* instance = Instance();
  if (!instance || MuteSoundEffect()) return -1;
  return instance->PlayNewEffect(audioClip, loop, volume, delay);
}

void QVSound2D::PlayEffectOneShot(const std::string& audioClip, float volume) {
  if (!Instance() || MuteSoundEffect()) return;
  // The buffer holds on to the latest one-shot clip until another one-shot by name replaces it.
  s_ClipBuffer = LoadClip(audioClip);
  if (!s_ClipBuffer.Value()) {
    Engine::Log::Warning(NotFound(audioClip));
    return;
  }
  PlayEffectOneShot(s_ClipBuffer.Value(), volume);
}

void QVSound2D::PlayEffectOneShot(const ClipPtr& audioClip, float volume) {
  QVSound2D* instance = Instance();
  if (!instance || MuteSoundEffect()) return;
  // On the music source, so its mute silences one-shots too.
  if (Engine::AudioSource* music = instance->BackgroundSource()) music->PlayOneShot(audioClip, volume);
}

void QVSound2D::StopEffect(int effectId) {
  if (effectId < 0) return;
  if (QVSound2D* instance = Instance()) instance->StopEffectImmediate(effectId);
}

void QVSound2D::StopAllEffect() {
  if (QVSound2D* instance = Instance()) instance->StopAllEffectImmediate();
}

// False for an unknown id and for an effect whose source is gone.
bool QVSound2D::IsPlaying(int effectId) {
  EffectPtr effect = FindEffect(effectId);
  return effect && effect->Source && effect->Source->isPlaying();
}

void QVSound2D::PauseEffect(int effectId) {
  EffectPtr effect = FindEffect(effectId);
  if (!effect) return;
  if (effect->Source) effect->Source->Pause();
  // A paused source isn't playing either; this flag keeps IsFinished from giving it up for reuse
  // or destruction.
  effect->IsPause = true;
}

void QVSound2D::ResumeEffect(int effectId) {
  EffectPtr effect = FindEffect(effectId);
  if (!effect) return;
  if (effect->Source) effect->Source->Play();
  effect->IsPause = false;
}

QVSound2D::EffectPtr QVSound2D::FindEffect(int effectId) {
  QVSound2D* instance = Instance();
  return instance ? instance->QueryEffect(effectId) : nullptr;
}

QVSound2D::EffectPtr QVSound2D::QueryEffect(int effectId) const {
  auto it = m_allEffectDict.find(effectId);
  return it == m_allEffectDict.end() ? nullptr : it->second;
}

// Reuses the first finished entry whose source still exists, pooled or not, and adds a source only
// when there is none. The reused entry leaves the map under its old id and returns under a new
// one, so an old handle can't control the new sound.
int QVSound2D::PlayNewEffect(const ClipPtr& clip, bool loop, float volume, float delay) {
  const float now = Engine::Time::realtimeSinceStartup();
  EffectPtr effect;
  for (auto it = m_allEffectDict.begin(); it != m_allEffectDict.end(); ++it) {
    if (it->second->Source && IsFinished(*it->second, now)) {
      effect = it->second;
      m_allEffectDict.erase(it);
      break;
    }
  }
  if (!effect) {
    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    source->playOnAwake = false;
    // Decided once, from the entries present before this one is added: while they are fewer than
    // the pool size the new entry is pooled, and at the pool size or above it is an extra that
    // gets destroyed after use.
    const bool pooled = m_allEffectDict.size() < static_cast<size_t>(EFFECT_SOURCE_POOL_SIZE);
    effect = std::make_shared<PlayingEffectInfo>(source, now, pooled, 0);
  }
  // Restarts the minimum play time, so the entry can't be taken as finished right after starting.
  effect->StartTime = now;
  effect->KeyEffectId = ++m_lastEffectId;
  Engine::AudioSource* source = effect->Source.Get();
  // A reused source still carries the previous effect's settings, so loop, clip and volume are all
  // set again.
  source->loop = loop;
  source->clip = clip;
  source->volume = volume;
  source->PlayDelayed(delay);
  m_allEffectDict[effect->KeyEffectId] = effect;
  return effect->KeyEffectId;
}

// A pooled entry is silenced and stays in the map for reuse; an extra one is destroyed with its
// source and its id becomes unknown.
void QVSound2D::StopEffectImmediate(int effectId) {
  auto it = m_allEffectDict.find(effectId);
  if (it == m_allEffectDict.end()) return;
  PlayingEffectInfo& effect = *it->second;
  // Without this, a pooled effect stopped while paused would never count as finished and its
  // source would never be reused.
  effect.IsPause = false;
  Engine::AudioSource* source = effect.Source.Get();
  if (source) {
    source->Stop();
    source->clip = nullptr;
  }
  if (effect.IsInPool) return;  // kept under its old id
  if (source) Engine::Destroy(source);
  m_allEffectDict.erase(it);
}

// Silences every entry first, then removes the extras, leaving the pooled ones for reuse.
void QVSound2D::StopAllEffectImmediate() {
  for (auto& [id, effect] : m_allEffectDict) {
    effect->IsPause = false;
    if (Engine::AudioSource* source = effect->Source.Get()) {
      source->Stop();
      source->clip = nullptr;
    }
  }
  for (auto it = m_allEffectDict.begin(); it != m_allEffectDict.end();) {
    if (it->second->IsInPool) {
      ++it;
      continue;
    }
    if (Engine::AudioSource* source = it->second->Source.Get()) Engine::Destroy(source);
    // erase answers the next position, so the loop advances here and not in its header.
    it = m_allEffectDict.erase(it);
  }
}

// Destroys finished extras that no new effect has reused. With two entries or fewer it leaves
// everything in place.
void QVSound2D::CheckEffectAudioSource() {
  if (m_allEffectDict.size() < 3) return;
  const float now = Engine::Time::realtimeSinceStartup();
  // Ids are gathered first because erasing inside the range loop would invalidate its iterator.
  std::vector<int> finished;
  for (const auto& [id, effect] : m_allEffectDict)
    if (!effect->IsInPool && IsFinished(*effect, now)) finished.push_back(id);
  for (int id : finished) {
    if (Engine::AudioSource* source = m_allEffectDict[id]->Source.Get()) Engine::Destroy(source);
    m_allEffectDict.erase(id);
  }
}

// ---- switches

bool QVSound2D::Mute() { return StoredMute(kMuteKey); }

// Works without an instance: the choice is stored and the listener volume set before the handlers
// run, so a handler calling Mute() reads the new value.
void QVSound2D::SetMute(bool mute) {
  StoreMute(kMuteKey, mute);
  Engine::AudioListener::SetVolume(mute ? 0 : 1);
  if (OnMuteCallback.HasHandlers()) OnMuteCallback.Invoke(mute);
}

// Reads the preferences on the first call only; SetMuteBackground keeps the cached value and the
// stored one in step.
bool QVSound2D::MuteBackground() {
  if (!muteBackgroundGetted) {
    muteBackground = StoredMute(kMuteBackgroundKey);
    muteBackgroundGetted = true;
  }
  return muteBackground;
}

void QVSound2D::SetMuteBackground(bool mute) {
  muteBackground = mute;
  muteBackgroundGetted = true;
  StoreMute(kMuteBackgroundKey, mute);
  if (QVSound2D* instance = Instance())
    if (Engine::AudioSource* music = instance->BackgroundSource()) music->mute = mute;
}

bool QVSound2D::MuteSoundEffect() {
  if (!muteSoundEffectGetted) {
    muteSoundEffect = StoredMute(kMuteSoundEffectKey);
    muteSoundEffectGetted = true;
  }
  return muteSoundEffect;
}

// Stops new effects from starting; those already playing go on.
void QVSound2D::SetMuteSoundEffect(bool mute) {
  muteSoundEffect = mute;
  muteSoundEffectGetted = true;
  StoreMute(kMuteSoundEffectKey, mute);
}

// ---- listener

void QVSound2D::RemoveAudioListener() {
  QVSound2D* instance = Instance();
  if (!instance) return;
  if (Engine::AudioListener* listener = instance->m_audioListener.Get()) Engine::Destroy(listener);
  // Dropped at once, so CreateAudioListener sees no listener and can add a new one.
  instance->m_audioListener.Reset();
}

void QVSound2D::CreateAudioListener() {
  // Does nothing while the instance still has a listener, so repeated calls don't add a second.
  QVSound2D* instance = Instance();
  if (instance && !instance->m_audioListener)
    instance->m_audioListener = instance->gameObject()->AddComponent<Engine::AudioListener>();
}
