#pragma once

namespace Engine {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// What the device reports about its network. A desktop has no radio to ask, so the
// runner and tests set it; it starts as ReachableViaLocalAreaNetwork. Requests do not
// consult it: like the device's answer, it is advice to the caller.
class Network {
 public:
  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability reachability);
};

}  // namespace Engine
