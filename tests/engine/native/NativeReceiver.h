/*
 * Keeps one record per message together with the state at its arrival. Update counts frames and
 * each record copies that count, so a test can tell whether a message came before the frame's own
 * Update.
 */
#pragma once
// A scene component that records the plug-in messages it receives.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

namespace ArboTest {

class NativeReceiver : public Engine::Component {
  ARBO_TYPE(NativeReceiver, Engine::Component)
 public:
  struct Received {
    std::string method, arg;
    int updatesBefore;  // per-frame hooks run before it arrived
    bool onMainThread;
  };
  void OnCallback(const std::string& arg) { Record("Native_Callback", arg); }
  void OnPing() { Record("Native_Ping", ""); }
  void Update() override { ++updates; }

  std::vector<Received> received;
  int updates = 0;

 private:
  void Record(const std::string& method, const std::string& arg) {
    received.push_back({method, arg, updates, Engine::Runtime::Get().IsMainThread()});
  }
};

inline const Engine::TypeInfo& NativeReceiver::StaticType() {
  // Senders address the handlers by the names in this table, not by the C++ method names.
  static const Engine::TypeInfo& type = Engine::TypeBuilder<NativeReceiver>("NativeTestReceiver")
                                            .Message("Native_Callback", &NativeReceiver::OnCallback)
                                            .Message("Native_Ping", &NativeReceiver::OnPing)
                                            .Done();
  return type;
}

}  // namespace ArboTest
