/*
 * Keeps a process-wide table of shader texts by name, filled with the built-in ones on first use,
 * and builds variant texts from its entries. A keyword's index in the shader's list is its bit in
 * a mask: KeywordMask sets the bits and VariantText turns them back into defines, so both must
 * walk the list in the same order.
 */
#include "engine/render/ShaderRegistry.h"

#include <map>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/PerRun.h"

namespace Engine {

namespace {

struct Table {
  std::map<std::string, std::unique_ptr<ShaderSource>, std::less<>> shaders;
  Table() {
    for (ShaderSource& s : BuiltinShaders()) {
      // Copied first, since s is moved from before the entry is complete.
      std::string name = s.name;
      shaders[name] = std::make_unique<ShaderSource>(std::move(s));
    }
  }
};

// Process-wide, as the type registry is: shaders are code, not run state.
Table& Shaders() {
  static Table table;
  return table;
}

PerRun<std::set<std::string, std::less<>>> gWarned;

}  // namespace

void ShaderRegistry::Register(ShaderSource source) {
  Table& t = Shaders();
  std::string name = source.name;
  // A replaced source may still be drawn this frame; it stays until the process ends.
  static std::vector<std::unique_ptr<ShaderSource>> retired;
  // The old source moves out before the assignment below, which would otherwise destroy it under
  // those still pointing at it.
  if (auto it = t.shaders.find(name); it != t.shaders.end()) retired.push_back(std::move(it->second));
  t.shaders[name] = std::make_unique<ShaderSource>(std::move(source));
}

const ShaderSource* ShaderRegistry::Find(std::string_view name) {
  const Table& t = Shaders();
  auto it = t.shaders.find(name);
  return it == t.shaders.end() ? nullptr : it->second.get();
}

const ShaderSource& ShaderRegistry::Error() { return *Find(kErrorShader); }

uint32_t ShaderRegistry::KeywordMask(const ShaderSource& shader, const std::vector<std::string>& keywords) {
  uint32_t mask = 0;
  // Keywords past the 32nd have no bit and are ignored. Declared {A, B, C} with {C, A} asked for
  // gives 1 | 4 = 5.
  for (size_t i = 0; i < shader.keywords.size() && i < 32; ++i)
    for (const std::string& k : keywords)
      if (k == shader.keywords[i]) mask |= 1u << i;
  return mask;
}

std::string ShaderRegistry::VariantText(const ShaderSource& shader, const std::string& body, uint32_t mask) {
  // GLSL ES wants the version line first, so the defines follow it.
  std::string text = "#version 300 es\n";
  for (size_t i = 0; i < shader.keywords.size() && i < 32; ++i)
    if (mask & (1u << i)) text += "#define " + shader.keywords[i] + " 1\n";
  return text + body;
}

void ShaderRegistry::WarnUnknown(std::string_view name) {
  if (!gWarned.insert(std::string(name)).second) return;
  Log::Warning("Shader \"" + Log::Quote(name) + "\" is not registered; the error shader draws in its place");
}

}  // namespace Engine
