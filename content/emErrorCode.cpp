/*
 * Turns an emErrorCode into text through the engine's EnumNames template.
 */
#include "content/emErrorCode.h"

std::string ToString(emErrorCode code) { return Engine::EnumNames<emErrorCode>::ToString(code); }
