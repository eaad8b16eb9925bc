#pragma once
#include "framework/HttpPackage.h"

namespace TAVRO {

// A reply, filled by the data convertor.
class HttpRevPackage : public HttpPackage {};

}  // namespace TAVRO
