#pragma once
// How the run-time texture component reaches the UI's picture kinds: the image
// (shows a sprite) and the raw image (shows a texture), with their native sizes.
// One place, so the component does not care where those kinds live.
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"

namespace UiPictureTargets {

// The object's image, or none.
Engine::Component* FindImage(Engine::GameObject& gameObject);
std::shared_ptr<Engine::Sprite> ImageSprite(const Engine::Component& image);
void SetImageSprite(Engine::Component& image, const std::shared_ptr<Engine::Sprite>& sprite);
void SetImageNativeSize(Engine::Component& image);

// The object's raw image, or none.
Engine::Component* FindRawImage(Engine::GameObject& gameObject);
std::shared_ptr<Engine::Texture> RawImageTexture(const Engine::Component& rawImage);
void SetRawImageTexture(Engine::Component& rawImage, const std::shared_ptr<Engine::Texture>& texture);
void SetRawImageNativeSize(Engine::Component& rawImage);

}  // namespace UiPictureTargets
