#include "framework/dynamic/UiPictureTargets.h"

// The UI draws no images yet: no object has one, so these kinds are never found and
// the calls below are never reached. Once engine/ui has Image and RawImage, these
// bodies call them (sprite, texture, SetNativeSize).
namespace UiPictureTargets {

Engine::Component* FindImage(Engine::GameObject&) { return nullptr; }
std::shared_ptr<Engine::Sprite> ImageSprite(const Engine::Component&) { return nullptr; }
void SetImageSprite(Engine::Component&, const std::shared_ptr<Engine::Sprite>&) {}
void SetImageNativeSize(Engine::Component&) {}

Engine::Component* FindRawImage(Engine::GameObject&) { return nullptr; }
std::shared_ptr<Engine::Texture> RawImageTexture(const Engine::Component&) { return nullptr; }
void SetRawImageTexture(Engine::Component&, const std::shared_ptr<Engine::Texture>&) {}
void SetRawImageNativeSize(Engine::Component&) {}

}  // namespace UiPictureTargets
