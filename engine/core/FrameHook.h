#pragma once
#include <cstddef>

namespace Engine {

// The per-frame hooks. The runtime keeps one list of running components per hook, and a
// component joins only the lists of the hooks its type declares; Component.h holds the
// table that ties each one to its member.
enum class FrameHook : unsigned { Update, LateUpdate, FixedUpdate, PostRender, Count };

inline constexpr size_t kFrameHookCount = static_cast<size_t>(FrameHook::Count);

constexpr unsigned HookBit(FrameHook hook) { return 1u << static_cast<unsigned>(hook); }

// The hooks of a type as bits (TypeInfo::hooks).
enum HookBits : unsigned {
  kHookUpdate = HookBit(FrameHook::Update),
  kHookLateUpdate = HookBit(FrameHook::LateUpdate),
  kHookFixedUpdate = HookBit(FrameHook::FixedUpdate),
  kHookPostRender = HookBit(FrameHook::PostRender),
  kHookAll = (1u << kFrameHookCount) - 1,
};

}  // namespace Engine
