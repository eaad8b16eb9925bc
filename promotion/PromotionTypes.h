#pragma once

// Registers the promotion layer's component types, so that templates and scenes can name them.
void RegisterPromotionTypes();
