/*
 * Forwards to CryptUtils, choosing ASCII rather than UTF-8 for the text.
 */
#include "framework/CryptUtils.h"
#include "framework/QVUtils.h"

std::string QVUtils::Md5(const std::string& input) { return CryptUtils::Md5(input, TextEncoding::ASCII); }
