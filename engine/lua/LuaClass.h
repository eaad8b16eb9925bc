#pragma once
// Exported C++ classes as Lua sees them: one entry per class and environment,
// the userdata ("box") that stands for a C++ object, and the callables bound
// into Lua. ClassBinder and LuaStack build on this.
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/LuaEnvCore.h"

namespace Engine::Lua {

struct LuaClass;

// The kinds of Lua value a parameter takes as they are, for telling apart
// overloads of one argument count (engine/lua/LuaOverloads.h). A number is an
// integer when it has an integer value (3 and 3.0, not 3.5).
namespace LuaKind {
constexpr unsigned kNil = 1u << 0, kBoolean = 1u << 1, kInteger = 1u << 2, kFraction = 1u << 3;
constexpr unsigned kString = 1u << 4, kTable = 1u << 5, kFunction = 1u << 6;
constexpr unsigned kObject = 1u << 7;  // the userdata of an exported class
constexpr unsigned kOther = 1u << 8;   // any other userdata, light userdata, threads
constexpr unsigned kNumber = kInteger | kFraction;
constexpr unsigned kAny = (1u << 9) - 1;
}  // namespace LuaKind

// One parameter of a bound callable as Lua sees it.
struct LuaParam {
  unsigned kinds = 0;                           // none: told apart only by its conversion
  LuaClass& (*cls)(lua_State*) = nullptr;       // for kObject: the class, derived ones included; none: any
  bool (*converts)(lua_State*, int) = nullptr;  // whether its conversion takes the value at that index
};

// A C++ callable bound into Lua (function, method, property accessor). It lives
// in a userdata: as the upvalue of a C closure or in a property table.
struct BoundBase {
  enum class Kind { Function, Method, Getter, Setter, StaticGetter, StaticSetter };
  void (*destroy)(BoundBase*) = nullptr;
  int (*thunk)(lua_State*, BoundBase*) = nullptr;
  LuaClass* cls = nullptr;
  std::string name;  // "Class.Member", for error messages
  Kind kind = Kind::Function;
  int minArgs = 0, maxArgs = 0;  // Lua arguments, self excluded
  const LuaParam* params = nullptr;  // one per Lua argument
  int paramCount = 0;
};

template <class F>
struct Bound : BoundBase {
  explicit Bound(F f) : fn(std::move(f)) {}
  F fn;
};

// Functions bound under one name, chosen by argument count, then by the kinds
// of the arguments (engine/lua/LuaOverloads.h).
struct OverloadSet {
  bool method = false;
  std::string name;
  std::vector<BoundBase*> entries;
  std::vector<int> refs;  // registry refs keeping the entries' userdata
};

struct LuaClass {
  int key = 0;
  std::string fullName;  // the dotted name under CS; the C++ type name until bound
  bool named = false;
  LuaClass* base = nullptr;
  void* (*upcast)(void*) = nullptr;          // pointer of this class -> pointer of its base
  void* (*fromObject)(Object*) = nullptr;    // engine classes: checked downcast from Object
  const TypeInfo* engineType = nullptr;
  // Registry refs.
  int metatable = LUA_NOREF;
  int methods = LUA_NOREF, getters = LUA_NOREF, setters = LUA_NOREF;
  int staticGetters = LUA_NOREF, staticSetters = LUA_NOREF;
  int classTable = LUA_NOREF;
  std::map<std::string, std::unique_ptr<OverloadSet>> overloads;  // "s:" / "m:" + name

  bool IsA(const LuaClass& other) const {
    for (const LuaClass* c = this; c; c = c->base)
      if (c == &other) return true;
    return false;
  }
};

// The userdata of a C++ object. Engine objects carry their life token, so a
// freed object reads as destroyed instead of dangling.
struct LuaBox {
  static constexpr uint32_t kMagic = 0x61726C62;
  uint32_t magic = kMagic;
  LuaClass* cls = nullptr;
  void* ptr = nullptr;  // the object as cls's C++ type
  std::shared_ptr<LifeToken> token;
  std::shared_ptr<void> keep;             // shared ownership, when pushed that way
  void (*destroyValue)(void*) = nullptr;  // a value stored inside the userdata
  bool IsDead() const { return token && !token->object; }
};

// ---- classes

int NextTypeKey();
template <class T>
int TypeKey() {
  static const int key = NextTypeKey();
  return key;
}

LuaClass& CreateClass(lua_State* L, int key, const std::string& cppName);
// The readable C++ name of a type (until a class is exported under its own name).
std::string CppTypeName(const std::type_info& type);
void SetClassBase(lua_State* L, LuaClass& cls, LuaClass& base, void* (*upcast)(void*));
// Gives the class its name under CS, making the class table on the way.
void NameClass(lua_State* L, LuaClass& cls, const std::string& fullName);
void PushClassTable(lua_State* L, const LuaClass& cls);
// The class whose table (CS.X) is at idx, or null.
LuaClass* ClassOfTable(lua_State* L, int idx);
void PushRegistry(lua_State* L, int ref);
// Leaves the table at CS.<dotted path> on the stack, making missing tables.
void PushPath(lua_State* L, const std::string& dottedPath);

template <class T>
concept HasEngineBase = requires { typename T::Base; } && !std::is_void_v<typename T::Base> &&
                        std::is_base_of_v<typename T::Base, T> && !std::is_same_v<typename T::Base, T>;

// The class that declares T's GetType(): T itself when T registers a type of its
// own, else the nearest ancestor that does (T then shares that type).
template <class M>
struct MemberOwner;
template <class R, class C>
struct MemberOwner<R (C::*)() const> {
  using type = C;
};
template <class T>
using TypeOwner = typename MemberOwner<decltype(&T::GetType)>::type;

template <class D, class B>
void* Upcast(void* p) {
  return static_cast<B*>(static_cast<D*>(p));
}
template <class T>
void* FromObject(Object* o) {
  if constexpr (std::is_same_v<T, Object>) return o;
  else return dynamic_cast<T*>(o);
}

// The class entry of T in the environment of L, made on first use (engine
// classes find their base through T::Base).
template <class T>
LuaClass& ClassOf(lua_State* L) {
  using U = std::remove_cv_t<T>;
  LuaEnvCore& core = LuaEnvCore::Of(L);
  if (LuaClass* c = core.FindClass(TypeKey<U>())) return *c;
  LuaClass& c = CreateClass(L, TypeKey<U>(), CppTypeName(typeid(U)));
  if constexpr (std::is_base_of_v<Object, U>) {
    using Owner = TypeOwner<U>;
    c.fromObject = &FromObject<U>;
    if constexpr (!std::is_same_v<Owner, U>) {
      // No type of its own: its base is the class whose type it shares.
      SetClassBase(L, c, ClassOf<Owner>(L), &Upcast<U, Owner>);
    } else {
      if constexpr (HasEngineBase<U>) SetClassBase(L, c, ClassOf<typename U::Base>(L), &Upcast<U, typename U::Base>);
      c.engineType = &U::StaticType();
      core.SetEngineClass(c.engineType, c, false);
    }
  } else if constexpr (HasEngineBase<U>) {
    SetClassBase(L, c, ClassOf<typename U::Base>(L), &Upcast<U, typename U::Base>);
  }
  return c;
}

// ---- boxes

// The box at idx, or null for any other value.
LuaBox* ToBox(lua_State* L, int idx);
// The object of the box as target's C++ type, or null when the box's class is not target or below.
void* CastBox(const LuaBox& box, const LuaClass& target);
// What tells one C++ object from another: its life token, else its address.
void* IdentityOf(const LuaBox& box);
// The class name of a box, else the Lua type name.
const char* DescribeAt(lua_State* L, int idx);
// True for nil, none and a freed engine object.
bool IsNullAt(lua_State* L, int idx);

// Pushes the one userdata of an engine object (nil for null), with its most
// derived exported class.
void PushObject(lua_State* L, Object* object, LuaClass& staticClass, std::shared_ptr<void> keep = {});
// Pushes the one userdata of a plain C++ object (nil for null).
void PushPointer(lua_State* L, void* object, LuaClass& cls, std::shared_ptr<void> keep = {});
// Makes a box whose value lives inside the userdata; answers the storage, to be
// constructed by the caller, who then calls FinishValueBox.
void* NewValueBox(lua_State* L, LuaClass& cls, size_t size, size_t align);
void FinishValueBox(lua_State* L, void (*destroy)(void*));

template <class T>
void PushValue(lua_State* L, T value) {
  void* storage = NewValueBox(L, ClassOf<T>(L), sizeof(T), alignof(T));
  new (storage) T(std::move(value));
  if constexpr (std::is_trivially_destructible_v<T>) FinishValueBox(L, nullptr);
  else FinishValueBox(L, [](void* p) { static_cast<T*>(p)->~T(); });
}

// ---- bound callables

// Makes the userdata of a bound callable (left on the stack).
template <class F>
Bound<F>* NewBound(lua_State* L, F fn) {
  void* mem = lua_newuserdatauv(L, sizeof(Bound<F>), 0);
  auto* b = new (mem) Bound<F>(std::move(fn));
  b->destroy = [](BoundBase* base) { static_cast<Bound<F>*>(base)->~Bound<F>(); };
  PushRegistry(L, LuaEnvCore::Of(L).mBoundMeta);
  lua_setmetatable(L, -2);
  return b;
}

}  // namespace Engine::Lua
