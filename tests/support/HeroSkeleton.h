#pragma once
// The skeleton of tests/fixtures/skeleton/hero.json: a root with a body and a
// hat slot, an arm (at x 10, turned 90 degrees) carrying a flag slot and a
// hand (5 along the arm, scaled 2 in x) with a glove; skins "default",
// "knight" (hat, body) and "wizard" (hat); animation "wave" turns the arm
// 0 -> 90 degrees more over 1 s and shows the flag from 0.5 s to 0.75 s.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

inline std::string HeroSkeletonJson() {
  std::ifstream in(SourceDir() / "tests/fixtures/skeleton/hero.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::shared_ptr<Engine::SkeletonDataAsset> HeroSkeletonAsset() {
  auto asset = std::make_shared<Engine::SkeletonDataAsset>();
  asset->SetName("hero_SkeletonData");
  const std::string text = HeroSkeletonJson();
  asset->skeletonJSON = std::make_shared<Engine::TextAsset>("hero", std::vector<uint8_t>(text.begin(), text.end()));
  return asset;
}

}  // namespace ArboTest
