#pragma once
#include "framework/net/HttpPackage.h"

namespace TAVRO {

// A reply, filled by the data convertor.
class HttpRevPackage : public HttpPackage {};

}  // namespace TAVRO
