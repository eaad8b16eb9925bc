/*
 * Keeps a draw target's size, depth and created flag without touching the device itself. A new
 * size, depth switched on or off, and Release call MarkUpdated, while the active target is held
 * per run.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"

namespace Engine {

namespace {
PerRun<Ref<RenderTexture>> gActive;
}  // namespace

const TypeInfo& RenderTexture::StaticType() {
  static const TypeInfo& t = TypeBuilder<RenderTexture>("RenderTexture").Done();
  return t;
}

RenderTexture::RenderTexture(int width, int height, int depth) {
  // A refused size leaves the default 256 x 256 in place.
  SetSize(width, height);
  mDepth = depth;
}

void RenderTexture::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Error("RenderTexture: refused size " + Format::Int(width) + " x " + Format::Int(height));
    return;
  }
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  MarkUpdated();
}

void RenderTexture::SetDepth(int depth) {
  // What counts is zero against non-zero: 24 to 16 just stores the number, 24 to 0 also marks the
  // texture updated.
  if ((depth != 0) == (mDepth != 0)) {
    mDepth = depth;
    return;
  }
  mDepth = depth;
  MarkUpdated();
}

bool RenderTexture::Create() {
  if (mWidth < 1 || mHeight < 1) return false;
  mCreated = true;
  return true;
}

void RenderTexture::Release() {
  mCreated = false;
  MarkUpdated();
}

RenderTexture* RenderTexture::active() { return gActive.Get(); }

void RenderTexture::SetActive(RenderTexture* target) { gActive = Ref<RenderTexture>(target); }

}  // namespace Engine
