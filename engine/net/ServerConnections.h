#pragma once
#include <functional>
#include <string>

namespace Engine {

// The process-wide limit of simultaneous transfers to one server (scheme, host and
// port of the request's URL). Every http and https transfer holds a slot while it runs;
// with a limit of 1, transfers to one server take turns.
class ServerConnections {
 public:
  // Below 1: no limit (the start value). A lower limit lets running transfers finish.
  static void SetLimit(int limit);
  static int limit();
  // Transfers to the server of url holding a slot now.
  static int InUse(const std::string& url);

  // One held slot; released when destroyed.
  class Slot {
   public:
    Slot() = default;
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    // Waits for a free slot at url's server; false (nothing held) once stopped() holds.
    bool Acquire(const std::string& url, const std::function<bool()>& stopped);

   private:
    std::string mKey;
  };

  // "scheme://host:port" of url; url itself when it does not parse.
  static std::string ServerOf(const std::string& url);
};

}  // namespace Engine
