#pragma once

// Registers the framework's component and asset types, so that templates,
// scenes and settings files can name them.
void RegisterFrameworkTypes();
