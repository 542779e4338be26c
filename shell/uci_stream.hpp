#pragma once
// What an interface reads on standard output in UCI mode: UCI lines only. A sink then
// stands in front of standard output and takes everything else the engine prints (the
// start-up texts, the reports, the game's words): into the game trace, and with `debug
// on` also to the interface as `info string` lines, one per line of text.

#include <cstdio>
#include <string_view>

// The start-up texts are held back until the first line names the protocol: then they
// are printed after all (xboard, the console) or kept from the interface (UCI). Texts
// beyond the holder's own room wait in a temporary file.
void hold_output();
// Prints what was held and lets standard output go straight on again.
void release_held_output();
// Lets standard output go straight on again without printing what was held, which
// waits for write_held_output.
void stop_holding_output();
// Writes what was held to `to` (nowhere when null) and forgets it.
void write_held_output(std::FILE* to);

// Puts the sink in front of standard output; later calls change nothing.
void open_uci_stream();
bool uci_stream_open();

// Sends one complete line (without its newline) to the interface.
void send_uci_line(std::string_view line);
// The same, formatted as printf does.
[[gnu::format(printf, 1, 2)]] void send_uci_format(const char* format, ...);

// Debug mode: the sink's lines go to the interface as `info string` too.
void set_uci_debug(bool on);
bool uci_debug();
