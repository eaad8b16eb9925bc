#pragma once
#include "framework/net/INetPackage.h"

namespace TAVRO {

// A package of the socket client.
class SocketPackage : public INetPackage {};

}  // namespace TAVRO
