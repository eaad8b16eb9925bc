#pragma once
// Values handed between C++ and Lua: references to Lua tables, functions and
// other objects (registry refs, released on destruction, harmless once the
// environment is closed) and LuaValue, any one Lua value.
//
// The template members are defined in engine/lua/LuaStack.h; include
// engine/lua/LuaEnv.h to use them. This header itself brings no Lua header.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct lua_State;

namespace Engine::Lua {

class LuaEnvCore;
class LuaValue;

// A reference to one Lua value of one environment.
class LuaRef {
 public:
  LuaRef() = default;
  // References the value at idx of L.
  LuaRef(lua_State* L, int idx);

  // True while the value can be reached: set and the environment still open.
  bool IsValid() const { return LiveCore() != nullptr; }
  // The environment while IsValid(), else null.
  LuaEnvCore* LiveCore() const;
  explicit operator bool() const { return IsValid(); }
  // Pushes the value onto L (nil when invalid or from another environment).
  void Push(lua_State* L) const;
  // The environment's state, or null once closed.
  lua_State* State() const;
  std::weak_ptr<LuaEnvCore> Env() const { return mSlot ? mSlot->env : std::weak_ptr<LuaEnvCore>(); }
  // Same Lua value (raw equality).
  bool operator==(const LuaRef& other) const;
  void Reset() { mSlot.reset(); }

 protected:
  static constexpr int kNoRef = -2;  // LUA_NOREF
  struct Slot {
    std::weak_ptr<LuaEnvCore> env;
    LuaEnvCore* core = nullptr;  // valid while env is alive
    int ref = kNoRef;
    ~Slot();
  };
  std::shared_ptr<Slot> mSlot;
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  LuaTable(lua_State* L, int idx) : LuaRef(L, idx) {}

  // Reads t[key] (metamethods apply); nil when the table is invalid.
  LuaValue Get(const std::string& key) const;
  LuaValue Get(int64_t index) const;
  // Reads and converts; throws LuaError when the value does not fit T.
  template <class T>
  T Get(const std::string& key) const;
  template <class T>
  T Get(int64_t index) const;

 private:
  template <class T, class PushKey>
  T GetConverted(PushKey pushKey, const std::string& label) const;

 public:
  // Writes t[key] (metamethods apply); nothing when the table is invalid.
  template <class T>
  void Set(const std::string& key, T&& value) const;
  template <class T>
  void Set(int64_t index, T&& value) const;
  bool Has(const std::string& key) const;

  // The border of the array part (the # operator without __len).
  int64_t Length() const;
  // Every key and value (raw, in traversal order).
  std::vector<std::pair<LuaValue, LuaValue>> Pairs() const;
  void ForEach(const std::function<void(const LuaValue& key, const LuaValue& value)>& visit) const;
};

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  LuaFunction(lua_State* L, int idx) : LuaRef(L, idx) {}

  // Calls the function; a Lua error comes out as LuaError with message and
  // stack. Once the environment is closed this does nothing (a warning is logged).
  template <class... Args>
  std::vector<LuaValue> Call(Args&&... args) const;
  // The same, keeping only the first result converted to R (or nothing for void).
  template <class R = void, class... Args>
  R Invoke(Args&&... args) const;


 private:
  void WarnNotCallable() const;
};

// Any one Lua value, copied out of the state (tables and functions by reference).
class LuaValue {
 public:
  enum class Type { Nil, Boolean, Integer, Number, String, Table, Function, Other };

  LuaValue() = default;
  LuaValue(std::nullptr_t) {}
  LuaValue(bool v) : mValue(v) {}
  LuaValue(int v) : mValue(int64_t{v}) {}
  LuaValue(int64_t v) : mValue(v) {}
  LuaValue(double v) : mValue(v) {}
  LuaValue(const char* v) : mValue(std::string(v)) {}
  LuaValue(std::string v) : mValue(std::move(v)) {}
  LuaValue(LuaTable v) : mValue(std::move(v)) {}
  LuaValue(LuaFunction v) : mValue(std::move(v)) {}

  // The value at idx of L.
  static LuaValue FromStack(lua_State* L, int idx);
  void Push(lua_State* L) const;

  Type GetType() const;
  bool IsNil() const { return GetType() == Type::Nil; }
  bool IsNumber() const { return GetType() == Type::Integer || GetType() == Type::Number; }
  bool IsString() const { return GetType() == Type::String; }
  bool IsTable() const { return GetType() == Type::Table; }
  bool IsFunction() const { return GetType() == Type::Function; }

  // Lua truthiness: false only for nil and false.
  bool AsBool() const;
  int64_t AsInt(int64_t otherwise = 0) const;      // numbers (floats truncated)
  double AsNumber(double otherwise = 0) const;
  std::string AsString(const std::string& otherwise = "") const;  // strings only
  LuaTable AsTable() const;        // invalid when not a table
  LuaFunction AsFunction() const;  // invalid when not a function
  const LuaRef* AsRef() const;     // tables, functions, userdata...; null for plain values
  // Lua's type name ("nil", "number", "table", ...).
  const char* TypeName() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, LuaTable, LuaFunction, LuaRef> mValue;
  int mOtherType = 0;  // the Lua type (LUA_TNIL...) of a value held as a plain LuaRef
};

using LuaResults = std::vector<LuaValue>;

}  // namespace Engine::Lua
