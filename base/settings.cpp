/*
 * Defines the one shared settings object, initialised with the built-in values.
 */
#include "base/settings.hpp"

Settings settings;
