/*
 * Collects bytes until a newline or a full buffer, then hands the piece to the callback.
 */
#include "shell/line_buffer.hpp"

void LineBuffer::feed(const char* data, std::size_t size, Emit emit) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            finish(emit);
            continue;
        }
        // A full buffer goes out only when another byte comes, so exactly 1024 bytes and a newline
        // make one line.
        if (length == pending.size()) finish(emit);
        pending[length++] = data[i];
    }
}

void LineBuffer::finish(Emit emit) {
    if (length == 0) return;
    const std::string_view line(pending.data(), length);
    length = 0;
    emit(line);
}
