#pragma once

// Registers the panels' component types, so that templates and scenes can name them.
void RegisterPanelsTypes();
