/*
 * Calls the listener's StaticType, whose first call builds its type information.
 */
#include "panels/PanelsTypes.h"

#include "panels/widgets/EventTriggerListener.h"

void RegisterPanelsTypes() { TAVRO::MODULE::EventTriggerListener::StaticType(); }
