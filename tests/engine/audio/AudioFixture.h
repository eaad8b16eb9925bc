#pragma once
// A runtime with a listener and the mix captured in memory.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/types/EngineTypes.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestSounds.h"

namespace ArboTest {

class AudioFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterEngineTypes();
    mListener = Engine::GameObject::Create("Ears")->AddComponent<Engine::AudioListener>();
    mMix = std::make_shared<Engine::AudioBufferOutput>();
    Engine::AudioMixer::Get().AddOutput(mMix);
  }

  // A fresh runtime, for a table whose cases each need one.
  void Fresh() {
    TearDown();
    SetUp();
  }

  static std::shared_ptr<Engine::AudioClip> Clip(const std::string& bytes, const std::string& name = "clip") {
    std::string error;
    auto clip = Engine::AudioClip::FromBytes(name, AsBytes(bytes), error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  // value on every sample, mono at the mixer's rate.
  static std::shared_ptr<Engine::AudioClip> Constant(float seconds, float value = 0.5f, int rate = 48000) {
    return Clip(ConstantBytes(1, rate, static_cast<int64_t>(seconds * static_cast<float>(rate)), value));
  }
  Engine::AudioSource* Source(std::shared_ptr<Engine::AudioClip> clip, const std::string& name = "Speaker") {
    auto* source = Engine::GameObject::Create(name)->AddComponent<Engine::AudioSource>();
    source->clip = std::move(clip);
    return source;
  }
  // The mixed left and right sample of a frame since the start.
  float Left(size_t frame) const { return mMix->samples().at(2 * frame); }
  float Right(size_t frame) const { return mMix->samples().at(2 * frame + 1); }
  float Last() const { return Left(mMix->frames() - 1); }
  static bool Audible(const Engine::AudioSource& source) { return Engine::AudioMixer::Get().IsAudible(source); }

  Engine::AudioListener* mListener = nullptr;
  std::shared_ptr<Engine::AudioBufferOutput> mMix;
};

}  // namespace ArboTest
