/*
 * Defines the one shared table of search callbacks, each null until assigned.
 */
#include "search/front_end.hpp"

FrontEnd front_end;
