/*
 * Gives scripts the engine's textures: their sizes and sampling, pixel access on pictures, and
 * targets to render into. The constructors return shared pointers and fill in missing arguments
 * before the C++ object is made. Calls that touch the current render target go through
 * RequireRuntime first; making a texture and editing its pixels do not.
 */
#include "engine/assets/Texture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/render/RenderTexture.h"

namespace Engine::Lua {

// Texture (the base), Texture2D (pictures) and RenderTexture (targets), with the
// enums of their formats and sampling.
void BindTextureLua(LuaEnv& env) {
  BindEnum<TextureFormat>(env, "Engine.TextureFormat");
  BindEnum<FilterMode>(env, "Engine.FilterMode");
  BindEnum<TextureWrapMode>(env, "Engine.TextureWrapMode");

  ClassBinder<Texture>(env, "Engine.Texture")
      .Property("width", &Texture::width)
      .Property("height", &Texture::height)
      .Field("filterMode", &Texture::filterMode)
      .Field("wrapMode", &Texture::wrapMode);

  ClassBinder<Texture2D>(env, "Engine.Texture2D")
      .Constructor([](int width, int height, std::optional<TextureFormat> format) {
        // A given format must be one the enum names, and the check comes before the texture is
        // built. A missing format skips it and becomes RGBA8 below.
        if (format && !EnumNames<TextureFormat>::Contains(*format))
          throw std::invalid_argument("a TextureFormat expected (Alpha8 1, RGBA8 4)");
        return std::make_shared<Texture2D>(width, height, format.value_or(TextureFormat::RGBA8));
      })
      .Property("format", &Texture2D::format)
      .Method("GetPixel", &Texture2D::GetPixel)
      .Method("SetPixel", &Texture2D::SetPixel)
      .Method("Apply", &Texture2D::Apply)
      // A Lua string holds the file's bytes as they are.
      .Method("LoadImage", [](Texture2D& t, const std::string& bytes, std::optional<bool> markNonReadable) {
        // Copies the string into the byte vector LoadImage takes; markNonReadable counts as false
        // when left out.
        return t.LoadImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), markNonReadable.value_or(false));
      })
      .Property("isReadable", &Texture2D::isReadable)
      .Method("ReadPixels", [](Texture2D& t, const Rect& source, int destX, int destY) {
        // Comes before the read, so without a runtime the call ends here and the texture is left
        // as it was.
        RequireRuntime();
        return t.ReadPixels(source, destX, destY);
      });

  // width and height are bound again here with setters, which the base Texture's do not have. Both
  // go through SetSize with the other side unchanged: on a 256 by 128 target, width = 512 calls
  // SetSize(512, 128).
  ClassBinder<RenderTexture>(env, "Engine.RenderTexture")
      .Constructor([](int width, int height, std::optional<int> depth) {
        return std::make_shared<RenderTexture>(width, height, depth.value_or(24));
      })
      .Property("width", &RenderTexture::width,
                [](RenderTexture& t, int width) { t.SetSize(width, t.height()); })
      .Property("height", &RenderTexture::height,
                [](RenderTexture& t, int height) { t.SetSize(t.width(), height); })
      .Property("depth", &RenderTexture::depth, &RenderTexture::SetDepth)
      .Method("Create", &RenderTexture::Create)
      .Method("Release", &RenderTexture::Release)
      .Method("IsCreated", &RenderTexture::IsCreated)
      .StaticProperty("active", [] {
                        RequireRuntime();
                        return RenderTexture::active();
                      },
                      [](RenderTexture* target) {
                        RequireRuntime();
                        RenderTexture::SetActive(target);
                      });
}

}  // namespace Engine::Lua
