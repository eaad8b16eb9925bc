#pragma once
// Base of plain (non-component) single-instance objects.
#include <memory>

#include "engine/core/PerRun.h"

template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  // Created on first use, with its Init run once.
  static std::shared_ptr<T> Instance() {
    if (!m_instance) {
      m_instance = std::make_shared<T>();
      m_instance->Init();
    }
    return m_instance;
  }

  // Forgets the instance; it gets no Dispose, and holders keep what they hold.
  static void Release() { m_instance.reset(); }

  virtual void Init() {}
  virtual void Dispose() = 0;

  static inline Engine::PerRun<std::shared_ptr<T>> m_instance;

 protected:
  Singleton() = default;
};
