#pragma once
#include "framework/net/StringConvertPackege.h"

namespace TAVRO {

// Base for parts shared by several HTTP packages.
class HttpPublicPackage : public StringConvertPackege {};

}  // namespace TAVRO
