#pragma once
#include "framework/INetPackage.h"

namespace TAVRO {

// A package of the socket client.
class SocketPackage : public INetPackage {};

}  // namespace TAVRO
