#include "search/tt.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/position.hpp"
#include "search/front_end.hpp"

#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

RandomGenerator random_generator;
HashTable hash_table;
HashCounters hash_counters;
HashTrace hash_trace;

namespace {

// The key sums are defined on 32-bit two's complement: n + x may pass 2^31 and read as
// negative, and the sum of two magnitudes may pass 2^32. Unsigned arithmetic gives the
// same bits on every compiler without signed overflow.
constexpr std::uint32_t wrapping_add(std::uint32_t a, std::uint32_t b) { return a + b; }
// |v| of the bits read as a signed number; the most negative value stays itself.
constexpr std::uint32_t signed_magnitude(std::uint32_t v) { return v >= 0x80000000u ? 0u - v : v; }
static_assert(signed_magnitude(0xFFFFFFFFu) == 1 && signed_magnitude(5) == 5);
static_assert(signed_magnitude(0x80000000u) == 0x80000000u);
static_assert(wrapping_add(0xFFFFFFFFu, 2) == 1);

// Schrage's decomposition keeps every product below 2^31: with a = 16807, m = 2^31 - 1,
// q = m / a and r = m % a, a * (seed % q) and r * (seed / q) both fit, for any 32-bit seed.
constexpr std::int32_t park_miller_step(std::int32_t seed) {
    constexpr std::int32_t a = 16807, m = 2147483647, q = 127773, r = 2836;
    std::int32_t t = a * (seed % q) - r * (seed / q);
    if (t < 0) t += m;
    return t;
}
static_assert(park_miller_step(1) == 16807 && park_miller_step(16807) == 282475249);

// The castling keys come from a SplitMix64 stream of their own, so that adding them left
// the key tables, their printed check lines and the shared generator's sequence alone.
constexpr std::uint64_t castle_key_seed = 0x7645'6C6D'6F72'6131ull;
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
    return z ^ (z >> 31);
}
std::uint32_t next_castle_key(std::uint64_t& state) {
    for (;;) {
        const auto key = static_cast<std::uint32_t>(splitmix64(state) >> 32);
        if (key != 0) return key;  // a zero key would leave a right out of the key
    }
}

bool tracing(const HashNode& node) { return node.trace_active && hash_trace.file != nullptr; }
bool tracing_reads_and_writes(const HashNode& node) {
    return tracing(node) && hash_trace.print_read_write_hash == 1;
}

// Square text by the board's arithmetic, so that "no move" (1) and promotion codes print
// as whatever characters they give rather than being refused.
void trace_square(int square, const char* format) {
    std::fprintf(hash_trace.file, format, (square - 10) % 10 + 96, (square - 10) / 10 + 48);
}

void trace_entry(const char* label) {
    const HashEntry& e = hash_table.probe_buffer;
    std::fprintf(hash_trace.file, " (%s: %d ", label, static_cast<int>(hash_table.last_index));
    trace_square(e.from, " %1c%1c");
    trace_square(e.to, "%1c%1c");
    std::fprintf(hash_trace.file, " %d %d %d %d %d)", static_cast<int>(e.score), static_cast<int>(e.age),
                 static_cast<int>(e.depth_left), static_cast<int>(e.ply), static_cast<int>(e.kind));
}

// The table is read at random places, once per node: on 2 MiB pages its look-ups miss the
// address cache far less often. Only a hint; where it is not taken nothing changes.
void prefer_large_pages([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large_page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Stores the probe buffer in slot i and its first 16 bytes in record i.
void put_slot(std::uint32_t i) {
    hash_table.slots[i] = hash_table.probe_buffer;
    if (hash_table.block) {
        std::memcpy(hash_table.block + std::size_t{i} * hash_record_bytes, &hash_table.probe_buffer,
                    hash_record_used_bytes);
    }
}

void refuse_store(const HashNode& node) {
    ++hash_counters.nowrite;
    if (tracing(node)) std::fputs(" NoWrite", hash_trace.file);
}

// Below 21 (none, or unset) every move reads as no move.
constexpr int move_square_or_none(int square) { return square < 21 ? 1 : square; }

HashEntry check_pattern(std::uint32_t b) {
    HashEntry e;
    e.key1 = b + 1;
    e.key2 = b;
    e.from = static_cast<std::int8_t>(b % 13);
    e.to = static_cast<std::int8_t>(b % 17);
    e.score = static_cast<std::int32_t>(b % 22222);
    e.kind = static_cast<std::int8_t>(b % 2);
    e.depth_left = static_cast<std::int8_t>(b % 12);
    e.ply = static_cast<std::int8_t>(b % 61);
    e.age = static_cast<std::uint8_t>(b % 53);
    return e;
}

}  // namespace

std::int32_t next_random() {
    random_generator.random_seed = park_miller_step(random_generator.random_seed);
    return random_generator.random_seed;
}

void generate_keys() {
    std::uint32_t n = 0;
    std::uint32_t maxil = 0;
    const auto key_of = [&n](std::uint32_t x, std::uint32_t y) {
        return wrapping_add(signed_magnitude(wrapping_add(n, x)), signed_magnitude(wrapping_add(n, y)));
    };
    for (std::size_t row = 0; row < key_tables.key_table1.size(); ++row) {
        for (std::size_t column = 0; column < key_tables.key_table1[row].size(); ++column) {
            n += 15;
            const auto x1 = static_cast<std::uint32_t>(next_random());
            const auto x2 = static_cast<std::uint32_t>(next_random());
            const auto x3 = static_cast<std::uint32_t>(next_random());
            const auto x4 = static_cast<std::uint32_t>(next_random());
            key_tables.key_table1[row][column] = key_of(x1, x2);
            if (key_tables.key_table1[row][column] < 10000000u) std::fputs(" <10m ", stdout);
            key_tables.key_table2[row][column] = key_of(x3, x4);
            if (key_tables.key_table2[row][column] < 10000000u) std::fputs(" <10m ", stdout);
            if (wrapping_add(n, x1) > maxil) maxil = wrapping_add(n, x1);
        }
    }
    std::printf("\n maxil=%12d ", static_cast<int>(static_cast<std::int32_t>(maxil)));

    std::uint64_t stream = castle_key_seed;
    for (std::size_t right = 0; right < key_tables.castle_key1.size(); ++right) {
        key_tables.castle_key1[right] = next_castle_key(stream);
        key_tables.castle_key2[right] = next_castle_key(stream);
    }
}

HashSlots::Line HashSlots::default_lines[HashSlots::line_count(hash_slot_count)];

bool HashSlots::resize(std::uint32_t slots) {
    if (slots == count_) return true;
    Line* lines = default_lines;
    if (slots != hash_slot_count) {
        const std::size_t bytes = std::size_t{line_count(slots)} * line_bytes;  // a multiple of the alignment
        lines = static_cast<Line*>(std::aligned_alloc(line_bytes, bytes));
        if (lines == nullptr) return false;
        std::memset(static_cast<void*>(lines), 0, bytes);
    } else {
        std::memset(static_cast<void*>(default_lines), 0, sizeof default_lines);
    }
    if (lines_ != default_lines) std::free(lines_);
    lines_ = lines;
    count_ = slots;
    return true;
}

void allocate_hashtables() {
    // A second start-up in one process (the tests run several) starts from the count at
    // load again, at the default size, and reuses the block it already has.
    if (hash_table.slots.size() != hash_slot_count || hash_table.block_bytes != hash_block_bytes) {
        release_hashtables();
        hash_table.slots.resize(hash_slot_count);  // the static lines: nothing to fail
        hash_table.block_bytes = hash_block_bytes;
        hash_table.megabytes = default_hash_megabytes;
    }
    hash_table.hash_maxindex = hash_slot_count;
    const bool report = settings.use_hashtables > 0;
    if (report) {
        std::printf("hash_maxindex*sizeof(hash) = %lu bytes\n",
                    static_cast<unsigned long>(hash_table.hash_maxindex * sizeof(HashEntry)));
    }
    if (!hash_table.block) {
        prefer_large_pages(hash_table.slots.data(), hash_table.slots.bytes());
        hash_table.block = static_cast<unsigned char*>(std::calloc(hash_block_bytes, 1));
        if (hash_table.block) prefer_large_pages(hash_table.block, hash_block_bytes);
    } else {
        std::memset(hash_table.block, 0, hash_block_bytes);
        hash_table.slots.fill(HashEntry{});
    }
    if (!hash_table.block) {
        std::fputs("\nno memory for the hash table - playing without it\n", stdout);
    } else if (report) {
        std::printf("allocated %lu bytes for hashtables\n", static_cast<unsigned long>(hash_block_bytes));
    }
    hash_table.hash_maxindex = hash_slot_count - 1;
}

bool resize_hashtables(std::uint32_t megabytes) {
    if (megabytes < least_hash_megabytes || megabytes > most_hash_megabytes) return false;
    const std::size_t bytes = std::size_t{megabytes} * 1048576;
    auto* block = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (block == nullptr) return false;
    const std::uint32_t slots = hash_slots_for(megabytes);
    if (!hash_table.slots.resize(slots)) {
        std::free(block);
        return false;
    }
    prefer_large_pages(hash_table.slots.data(), hash_table.slots.bytes());
    prefer_large_pages(block, bytes);
    std::free(hash_table.block);
    hash_table.block = block;
    hash_table.block_bytes = bytes;
    hash_table.megabytes = megabytes;
    hash_table.hash_maxindex = slots - 1;
    clear_hashtables();
    return true;
}

int hash_permille_used() {
    const double slots = static_cast<double>(hash_table.hash_maxindex) + 1;
    const double permille = static_cast<double>(hash_counters.used) * 1000 / slots;
    return permille >= 1000 ? 1000 : static_cast<int>(permille);
}

void release_hashtables() {
    std::free(hash_table.block);
    hash_table.block = nullptr;
}

bool hashtables_on() { return settings.use_hashtables > 0 && hash_table.block != nullptr; }

namespace {

[[gnu::cold, gnu::noinline]] void note_index_error() {
    ++hash_counters.error;
    stamp_event_marker(hash_error_marker_position, '#');
}

// hash_read and hash_write without the call: the probe and the store run once a node.
inline void read_slot(std::uint32_t index) {
    hash_table.last_index = index;
    if (index >= hash_table.slots.size()) [[unlikely]] {  // masked indices never get here
        note_index_error();
        hash_table.probe_buffer = HashEntry{};
        return;
    }
    // Every write puts the same first 16 bytes into the slot and into its record, so the
    // slot alone holds the whole entry: one memory access instead of two.
    hash_table.probe_buffer = hash_table.slots[index];
}

// As hash_write once the table is known to be on.
inline void write_slot(std::uint32_t index) {
    hash_table.last_index = index;
    if (index == 0 || index == hash_table.hash_maxindex) return;
    if (index > hash_table.hash_maxindex || index >= hash_table.slots.size()) [[unlikely]] {
        note_index_error();
        return;
    }
    put_slot(index);
}

}  // namespace

void hash_read(std::uint32_t index) { read_slot(index); }

void hash_write(std::uint32_t index) {
    if (!hashtables_on()) return;
    write_slot(index);
}

namespace {

// Records 1 .. top-1 of the block: the pattern's first 16 bytes with the record's own index
// as key2, the other 16 bytes of each record left alone. The record sits in one vector
// register whose key2 word steps by one, four records a round.
void write_empty_records(unsigned char* block, const HashEntry& empty, std::uint32_t top) {
    using Words = std::uint32_t __attribute__((vector_size(16)));
    static_assert(sizeof(Words) == hash_record_used_bytes);
    constexpr int key2_word = offsetof(HashEntry, key2) / sizeof(std::uint32_t);
    Words record;
    std::memcpy(&record, &empty, sizeof record);
    Words step = {0, 0, 0, 0};
    step[key2_word] = 1;
    std::uint32_t i = 1;
    record[key2_word] = i;
    unsigned char* out = block + std::size_t{i} * hash_record_bytes;
    for (; i + 4 <= top; i += 4, out += 4 * hash_record_bytes) {
        std::memcpy(out, &record, sizeof record);
        record += step;
        std::memcpy(out + hash_record_bytes, &record, sizeof record);
        record += step;
        std::memcpy(out + 2 * hash_record_bytes, &record, sizeof record);
        record += step;
        std::memcpy(out + 3 * hash_record_bytes, &record, sizeof record);
        record += step;
    }
    for (; i < top; ++i, out += hash_record_bytes) {
        std::memcpy(out, &record, sizeof record);
        record += step;
    }
}

}  // namespace

void clear_hashtables() {
    HashEntry& buffer = hash_table.probe_buffer;
    buffer = HashEntry{};
    buffer.depth_left = -99;
    buffer.ply = -99;
    hash_counters.used = 0;
    // Empties the slots whatever use_hashtables says, so that switching the table on
    // later never finds entries of an earlier game.
    const std::uint32_t top = hash_table.hash_maxindex < hash_table.slots.size() ? hash_table.hash_maxindex
                                                                                  : hash_table.slots.size() - 1;
    // As put_slot for every slot in turn: the fixed pattern, then the slot's own key2 over
    // it, so that no store waits on the one before.
    const HashEntry empty = buffer;
    if (top > 1) hash_table.slots.fill_indexed(empty, 1, top - 1);
    if (unsigned char* block = hash_table.block) write_empty_records(block, empty, top);
    buffer.key2 = hash_table.hash_maxindex;
    hash_table.last_index = hash_table.hash_maxindex;
}

void check_hashtables() {
    if (!hashtables_on()) return;
    const std::uint32_t top = hash_table.hash_maxindex;
    for (std::uint32_t b = 0; b <= 98; ++b) {
        hash_table.probe_buffer = check_pattern(b);
        hash_write(b);
    }
    for (std::uint32_t b = top - 100; b <= top - 1; ++b) {
        hash_table.probe_buffer = check_pattern(b);
        hash_write(b);
    }
    for (std::uint32_t b = 1; b <= 98; ++b) {
        hash_read(b);
        if (!(hash_table.probe_buffer == check_pattern(b))) front_end.table_error("Error hash1 ");
    }
    for (std::uint32_t b = top - 100; b <= top - 1; ++b) {
        hash_read(b);
        if (!(hash_table.probe_buffer == check_pattern(b))) front_end.table_error("Error hash2 ");
    }
    std::fputs("\n End of check-hashtables\n", stdout);
}

void reset_hash_counters() {
    HashCounters& c = hash_counters;
    c.write = c.nowrite = c.read = c.read_ok = c.cut_off = c.no_hash_hit = 0;
    c.pre_va = c.pre_va_hit = c.read_ok_final = 0;
}

[[gnu::hot]] void hash_store(const HashNode& node, int from, int to, std::int32_t score, int kind) {
    if (!hashtables_on()) return;
    if (score < -mate_score || score > mate_score) {
        if (tracing(node)) std::fprintf(hash_trace.file, " (HwriteFejlScore=%d", static_cast<int>(score));
        return;
    }
    stamp_event_marker(hash_use_marker_position, '1');
    const PlyState& state = position.ply_state(node.ply);
    const std::uint32_t index = state.key2 & hash_table.hash_maxindex;
    HashEntry& slot = hash_table.probe_buffer;  // the slot's contents from here on
    if (slot.key2 != state.key2) {
        read_slot(index);
        if (tracing_reads_and_writes(node)) trace_entry("H-read");
    }

    const int game_move = position.game_move_counter;
    const int depth_left = node.depth - node.ply;
    if (slot.from == 0) {
        ++hash_counters.used;
    } else if (slot.age >= game_move && slot.depth_left > depth_left) {
        return refuse_store(node);  // a deeper result of this game move stays
    }
    if (from == 0) from = 1;
    if (to == 0) to = 1;
    if (from != 1 && (from < 21 || from > 98)) return refuse_store(node);
    if (slot.score == score && move_square_or_none(slot.from) == move_square_or_none(from) &&
        move_square_or_none(slot.to) == move_square_or_none(to) && slot.depth_left == depth_left &&
        slot.age == game_move && slot.kind == kind && slot.ply == node.ply) {
        return refuse_store(node);
    }

    slot.key1 = state.key1;
    slot.key2 = state.key2;
    slot.from = static_cast<std::int8_t>(from);
    slot.to = static_cast<std::int8_t>(to);
    slot.score = score;
    slot.kind = static_cast<std::int8_t>(kind);
    slot.depth_left = static_cast<std::int8_t>(depth_left);
    slot.ply = static_cast<std::int8_t>(node.ply);
    slot.age = static_cast<std::uint8_t>(game_move);
    write_slot(index);
    if (tracing_reads_and_writes(node)) trace_entry("H-write");
    ++hash_counters.write;
}

[[gnu::hot]] ProbeResult hash_probe(const HashNode& node) {
    HashEntry& slot = hash_table.probe_buffer;
    if (!hashtables_on()) {
        slot.from = 0;
        slot.kind = kind_empty;
        return ProbeResult::miss;
    }
    const PlyState& state = position.ply_state(node.ply);
    const std::uint32_t index = state.key2 & hash_table.hash_maxindex;
    read_slot(index);
    stamp_event_marker(hash_use_marker_position, '1');
    ++hash_counters.read;
    if (tracing_reads_and_writes(node)) trace_entry("H-read");

    bool hit = slot.key1 == state.key1 && slot.key2 == state.key2 && slot.kind > 0;
    if (hit && slot.from > 20) {
        // A move of the side that just moved belongs to another position with the same keys.
        const int cell = slot.from <= 98 ? position.board[static_cast<std::size_t>(slot.from)] : OFF_BOARD;
        hit = position.side_to_move == WHITE ? is_white_piece(cell) : is_black_piece(cell);
    }
    if (!hit) {
        slot.kind = kind_empty;
        if (node.ply > 1 && node.ply < node.depth) {
            ++hash_counters.no_hash_hit;
            if (tracing(node)) std::fprintf(hash_trace.file, " NoHashHit %d ", static_cast<int>(index));
        }
        return ProbeResult::miss;
    }
    ++hash_counters.read_ok;
    if (node.ply >= 2 && settings.use_hashtables >= 78 && slot.depth_left >= node.depth - node.ply) {
        ++hash_counters.cut_off;
        return ProbeResult::hit_score;
    }
    return ProbeResult::hit_move;
}

void mark_hash_final(int ply) {
    if (settings.magic_number != magic_mark_final_entries || !hashtables_on()) return;
    const PlyState& state = position.ply_state(ply);
    const std::uint32_t index = state.key2 & hash_table.hash_maxindex;
    hash_read(index);
    HashEntry& slot = hash_table.probe_buffer;
    if (slot.kind == kind_searched && slot.key1 == state.key1 && slot.key2 == state.key2) {
        slot.kind = kind_final;
        hash_write(index);
    }
}
