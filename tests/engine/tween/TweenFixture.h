#pragma once
// The test engine with helpers for tween cases: a fresh runtime per case, 60
// frames a second, objects made by name.
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweens.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

class TweenFixture : public TestEngine {
 protected:
  static Engine::Transform* NewTransform(const std::string& name = "target") {
    return Engine::GameObject::Create(name)->transform();
  }
  // "what@frame", so orders and frames are checked together.
  void Mark(const std::string& what) { events.push_back(what + "@" + Engine::Format::Int(Engine::Time::frameCount())); }
  std::function<void()> Marker(const std::string& what) {
    return [this, what] { Mark(what); };
  }

  std::vector<std::string> events;
};

}  // namespace ArboTest
