#pragma once
// A registered class lists its serialised fields once, in its header:
//
//   static constexpr auto SerialisedFields() {
//     return std::tuple{Engine::FieldDef{"orthographic", &Camera::orthographic}, ...};
//   }
//
// TypeBuilder registers them (templates and scenes set them by these names) and
// the Lua binder (engine/lua/ClassBinder.h) exports them under the same names.
#include <tuple>
#include <type_traits>

namespace Engine {

template <class C, class V>
struct FieldDef {
  const char* name;
  V C::*member;
};

namespace detail {
template <class T, class List>
struct OwnsFields : std::false_type {};
template <class T, class... V>
struct OwnsFields<T, std::tuple<FieldDef<T, V>...>> : std::true_type {};
}  // namespace detail

// T lists fields of its own: a class without a list finds its base's, which is not its own.
template <class T>
concept HasSerialisedFields =
    requires { T::SerialisedFields(); } && detail::OwnsFields<T, decltype(T::SerialisedFields())>::value;

}  // namespace Engine
