#pragma once
// The search trace file "velmora.trc": the handle and the depth it covers, which the
// workbench sets, and the writer that every layer's trace lines go through.

#include <cstdint>
#include <cstdio>

struct SearchTrace {
    std::FILE* file = nullptr;   // open while a suite run that asked for a trace keeps it
    std::int32_t depth = 0;      // deepest ply the trace covers; 0 no trace
};
extern SearchTrace search_trace;

// The open search trace, or nullptr.
inline std::FILE* search_trace_file() { return search_trace.file; }

// The open search trace while a depth is asked for, or nullptr: where the reports of a
// think write their trace lines.
inline std::FILE* active_search_trace() { return search_trace.depth > 0 ? search_trace.file : nullptr; }

// Whether the search trace covers this ply. The depth asked for is read first, so a
// search without a trace pays one well-predicted test per site.
inline bool search_trace_on(int ply) {
    if (search_trace.depth <= 0) [[likely]] return false;
    return ply <= search_trace.depth && search_trace.file != nullptr;
}

// Writes to the search trace file, which must be open (search_trace_on said so).
[[gnu::format(printf, 1, 2)]] void write_search_trace(const char* format, ...);

// The search's trace lines from its hot paths, out of line and cold: a search without a
// trace never calls them, and their argument set-up stays off the paths every node runs
// through.
[[gnu::cold, gnu::noinline]] inline void trace_text(const char* text) { write_search_trace("%s", text); }
template <typename... Numbers>
[[gnu::cold, gnu::noinline]] inline void trace_numbers(const char* format, Numbers... numbers) {
    write_search_trace(format, numbers...);
}
