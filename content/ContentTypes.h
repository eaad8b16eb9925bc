#pragma once

// Registers the content system's component types, so that templates, scenes
// and the type registry can name them.
void RegisterContentTypes();
