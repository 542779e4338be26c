#pragma once
// Nineteen characters of "." in which code paths stamp their mark, so that the time line
// shows which rare paths a game went through; never reset.

#include <array>
#include <cstddef>

struct EventMarkers { std::array<char, 20> text{"..................."}; };
extern EventMarkers event_markers;

inline void stamp_event_marker(int position, char mark) {
    if (position >= 0 && position < 19) event_markers.text[static_cast<std::size_t>(position)] = mark;
}
