#pragma once
// Shaders by name: GLSL ES 3.00 texts of our own, registered from C++ (content
// names a shader, it never carries one). Keywords select variants: each keyword a
// shader declares becomes "#define KEYWORD 1" in the variant that enables it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace Engine {

struct ShaderSource {
  std::string name;
  // Bodies without "#version"; the variant's text adds it and the keywords' defines.
  // Inputs a_position (vec3), a_uv (vec2), a_color (vec4); "_Matrix" (mat4) maps
  // a_position to clip space; "_MainTex" is the main texture.
  std::string vertex, fragment;
  std::vector<std::string> keywords;  // at most 32
  RenderState state;  // blend, depth test and write (materials add stencil and colour mask)
  int renderQueue = 2000;
};

class ShaderRegistry {
 public:
  static constexpr const char* kErrorShader = "Hidden/Error";

  // Registers a shader under its name, replacing one of that name (a replaced one
  // stays in memory, so what points at it stays valid and compiles anew). Main thread.
  static void Register(ShaderSource source);
  // The registered shader, or none.
  static const ShaderSource* Find(std::string_view name);
  // The magenta shader drawn in place of one that is unknown or does not compile.
  static const ShaderSource& Error();

  // The keywords of the list that the shader declares, as bits in its order.
  static uint32_t KeywordMask(const ShaderSource& shader, const std::vector<std::string>& keywords);
  // "#version 300 es", a define per keyword in the mask, then the body.
  static std::string VariantText(const ShaderSource& shader, const std::string& body, uint32_t mask);

  // Once per run and name: `Shader "<name>" is not registered; the error shader draws in its place`.
  static void WarnUnknown(std::string_view name);
};

// The shaders the engine registers itself: "Sprites/Default", "TGShader/Color",
// "Unlit/Texture" and the error shader.
std::vector<ShaderSource> BuiltinShaders();

}  // namespace Engine
