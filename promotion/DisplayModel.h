#pragma once
// What the promotion UI shows: one promoted item, and one own interstitial.
#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"

namespace MoreGame {

// Each producer fills only the fields it names; the rest stay empty, false or 0.
struct DisplayModel {
  std::string desc;
  std::shared_ptr<Engine::Texture2D> icon;
  std::string iconUrl;
  std::shared_ptr<Engine::Texture2D> banner;
  std::shared_ptr<Engine::Texture2D> interstitial;
  std::string textureId;  // the image URL's last "/" segment
  std::string launchUrl;
  std::string link;  // what a click opens
  std::string appName;
  std::string packageName;
  std::string buttonText;
  bool isNew = false;
  std::string markType;
  int roundAngle = 0;
};

struct DisplayInterstitialModel {
  std::string videoUrl;
  float duration = 0;
  float videoSkipDelay = 0;  // seconds
  std::string gameIconUrl;
  std::string gameName;
  std::string gameDesc;
  bool isShowSkip = false;
  std::string bgUrl;
  std::string appLink;
  std::string packageName;
  std::string pictureId;
  std::string pictureName;
  std::string videoName;
  std::string videoId;
};

}  // namespace MoreGame
