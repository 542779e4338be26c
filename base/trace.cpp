/*
 * Holds the shared trace state and forwards formatted lines to its file.
 */
#include "base/trace.hpp"

#include <cstdarg>

SearchTrace search_trace;

void write_search_trace(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(search_trace.file, format, args);
    va_end(args);
}
