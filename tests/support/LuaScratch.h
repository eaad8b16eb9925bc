#pragma once
// A Lua environment with every registered export installed, for tests that
// drive exports from Lua text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"

namespace ArboTest {

struct LuaScratch {
  // chunk names the text in error messages ("test" gives "test:1: ...").
  void Open(std::string chunkName) {
    chunk = std::move(chunkName);
    env = std::make_unique<Engine::Lua::LuaEnv>();
    Engine::Lua::LuaExports::InstallAll(*env);
  }
  void Close() { env.reset(); }
  // The first result, or nil.
  Engine::Lua::LuaValue Run(const std::string& text) {
    auto results = env->DoString(text, chunk);
    return results.empty() ? Engine::Lua::LuaValue() : results[0];
  }
  // The error message of text that must fail.
  std::string ErrorOf(const std::string& text) {
    auto r = env->TryDoString(text, chunk);
    EXPECT_FALSE(r.ok) << text;
    return r.message;
  }

  std::string chunk;
  std::unique_ptr<Engine::Lua::LuaEnv> env;
};

}  // namespace ArboTest
