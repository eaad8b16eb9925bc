/*
 * Lets a caller find an object's image or raw image and then read, set or resize its picture while
 * holding only a plain component pointer. The casts back to the real kind are unchecked, so an
 * accessor must be given a component from the matching Find function, after testing that result
 * for null; mixing the two kinds is undefined behaviour.
 */
#include "framework/dynamic/UiPictureTargets.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace UiPictureTargets {

Engine::Component* FindImage(Engine::GameObject& go) { return go.GetComponent<Engine::Image>(); }
std::shared_ptr<Engine::Sprite> ImageSprite(const Engine::Component& c) {
  return static_cast<const Engine::Image&>(c).sprite;
}
void SetImageSprite(Engine::Component& c, const std::shared_ptr<Engine::Sprite>& sprite) {
  static_cast<Engine::Image&>(c).SetSprite(sprite);
}
void SetImageNativeSize(Engine::Component& c) { static_cast<Engine::Image&>(c).SetNativeSize(); }

Engine::Component* FindRawImage(Engine::GameObject& go) { return go.GetComponent<Engine::RawImage>(); }
std::shared_ptr<Engine::Texture> RawImageTexture(const Engine::Component& c) {
  return static_cast<const Engine::RawImage&>(c).texture;
}
void SetRawImageTexture(Engine::Component& c, const std::shared_ptr<Engine::Texture>& texture) {
  static_cast<Engine::RawImage&>(c).SetTexture(texture);
}
void SetRawImageNativeSize(Engine::Component& c) { static_cast<Engine::RawImage&>(c).SetNativeSize(); }

}  // namespace UiPictureTargets
