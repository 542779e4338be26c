#pragma once
// What an interface reads on standard output once `xboard` has come. A filter then stands
// in front of the real standard output: every line the engine prints reaches the
// interface whole, a line in one of the protocol's own forms (a move, a result, a pong, a
// feature, an error, a comment) passes as it is, and every other line (the reports, the
// diagnostics, the console's words) goes as a comment, "# " before it, word for word, so
// that an interface shows it in its log and acts on nothing in it. Empty lines are
// dropped. The thinking lines are built for the interface and sent past the filter.

#include <string_view>

// Puts the filter in front of standard output; later calls change nothing.
void open_protocol_stream();
bool protocol_stream_open();

// Ends the line being printed, so that all of it reaches the interface now: before the
// engine waits for input, and at exit. Without the filter it does nothing.
void end_protocol_line();

// Sends one complete line (without its newline) as it is, after the line being printed.
// Without the filter it is printed on a line of its own.
void send_protocol_line(std::string_view line);

// Whether a line is one of the forms an interface acts on, which pass the filter
// unchanged: feature, move, pong, a result, resign, offer draw, Illegal move, Error,
// tellusererror, the ics lines, and comments.
bool is_protocol_line(std::string_view line);
