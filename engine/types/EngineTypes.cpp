/*
 * Makes the engine's types known by calling each one's StaticType and throwing the result away:
 * the call matters for its effect. In Canvas and CanvasGroup, for instance, that function builds
 * the type info in a local static on first use. A type that no code has touched yet would
 * otherwise have no info to be looked up by name.
 */
#include "engine/types/EngineTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PrimitiveColliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/text/Font.h"

namespace Engine {

void RegisterEngineTypes() {
  Transform::StaticType();
  MonoBehaviour::StaticType();
  Camera::StaticType();
  MeshFilter::StaticType();
  MeshRenderer::StaticType();
  SpriteRenderer::StaticType();
  Mesh::StaticType();
  Material::StaticType();
  Sprite::StaticType();
  RenderTexture::StaticType();
  BoxCollider::StaticType();
  SphereCollider::StaticType();
  CapsuleCollider::StaticType();
  MeshCollider::StaticType();
  Rigidbody::StaticType();
  RectTransform::StaticType();
  SkeletonGraphic::StaticType();
  SkeletonDataAsset::StaticType();
  Font::StaticType();
  // File kinds are a separate step from the type itself, here and for AudioClip below, so a new
  // asset type read from its own files may need both calls.
  Font::RegisterFileKinds();
  AudioClip::StaticType();
  AudioSource::StaticType();
  AudioListener::StaticType();
  AudioClip::RegisterFileKinds();
  RegisterUiTypes();
}

}  // namespace Engine
