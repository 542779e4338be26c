/*
 * Defines the single marker line shared by the whole program.
 */
#include "base/event_markers.hpp"

EventMarkers event_markers;
