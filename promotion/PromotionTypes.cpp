/*
 * Registers PromoteManager's component type by asking for its static type.
 */
#include "promotion/PromotionTypes.h"

#include "promotion/PromoteManager.h"

void RegisterPromotionTypes() { MoreGame::PromoteManager::StaticType(); }
