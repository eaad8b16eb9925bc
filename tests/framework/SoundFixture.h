#pragma once
// The sound manager on a root object, its clips under Resources/Audio made by the
// test, loaded by the resources (the wiring's facade stands above this layer), and
// the mix captured.
#include <map>
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/types/EngineTypes.h"
#include "framework/sound/QVSound2D.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestSounds.h"

namespace ArboTest {

class SoundFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterEngineTypes();
    // Effects of a fifth of a second, music of two seconds; every sample 0.5.
    WriteAppFile("Resources/Audio/click.wav", ConstantBytes(1, 48000, 9600, 0.5f));
    WriteAppFile("Resources/Audio/pop.wav", ConstantBytes(1, 48000, 9600, 0.5f));
    WriteAppFile("Resources/Audio/theme.ogg", ToneBytes(SoundFormat::Ogg, 2, 44100, 2));
    WriteAppFile("Resources/Audio/broken.wav", "RIFF, but then nothing a sound file holds");
    InstallLoader();
    mMix = std::make_shared<Engine::AudioBufferOutput>();
    Engine::AudioMixer::Get().AddOutput(mMix);
  }

  // A new run over the same folders: the settings store is opened again.
  void Reopen() {
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    Engine::RegisterEngineTypes();
    mLoads.clear();
    InstallLoader();
    mMix = std::make_shared<Engine::AudioBufferOutput>();
    Engine::AudioMixer::Get().AddOutput(mMix);
  }

  // The loader, counting what it was asked for.
  void InstallLoader() {
    QVSound2D::LoadAudioClipFunc = [this](const std::string& path) {
      ++mLoads[path];
      return Engine::Resources::Load<Engine::AudioClip>(path);
    };
  }

  QVSound2D* MakeSound(const std::string& name = "_TGLibraryArbo_") {
    mSoundObject = Engine::GameObject::Create(name);
    return mSoundObject->AddComponent<QVSound2D>();
  }
  // Every audio source on the manager's object that is not being destroyed.
  size_t SourceCount() const { return mSoundObject->GetComponents<Engine::AudioSource>().size(); }
  float Last() const { return mMix->samples().empty() ? 0.0f : mMix->samples().back(); }
  static bool Audible(const Engine::AudioSource* source) {
    return source && Engine::AudioMixer::Get().IsAudible(*source);
  }

  Engine::GameObject* mSoundObject = nullptr;
  std::map<std::string, int> mLoads;
  std::shared_ptr<Engine::AudioBufferOutput> mMix;
};

}  // namespace ArboTest
