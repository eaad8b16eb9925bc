/*
 * Holds one reachability value in an atomic, so threads can read and set it without a lock;
 * nothing here probes the network.
 */
#include "engine/net/Network.h"

#include <atomic>

#include "engine/core/PerRun.h"

namespace Engine {
namespace {
PerRun<std::atomic<NetworkReachability>> gReachability{NetworkReachability::ReachableViaLocalAreaNetwork};
}  // namespace

NetworkReachability Network::internetReachability() { return gReachability.load(); }

void Network::SetInternetReachability(NetworkReachability reachability) { gReachability.store(reachability); }

}  // namespace Engine
