#include "engine/net/Network.h"

#include <atomic>

namespace Engine {
namespace {
std::atomic<NetworkReachability> gReachability{NetworkReachability::ReachableViaLocalAreaNetwork};
}  // namespace

NetworkReachability Network::internetReachability() { return gReachability.load(); }

void Network::SetInternetReachability(NetworkReachability reachability) { gReachability.store(reachability); }

}  // namespace Engine
