#pragma once
// The transposition table, the shared random generator and the random numbers of the
// position keys.

#include "board/position.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Park-Miller minimal standard generator. The key generation draws first; later draws
// (opening choice, reseeding after game moves) continue from the same state.
struct RandomGenerator {
    std::int32_t random_seed = 1;
};
extern RandomGenerator random_generator;

// Advances the generator by one step and returns the new state, 1 .. 2^31 - 2 for any
// seed that is not a multiple of 2^31 - 1.
std::int32_t next_random();

// Fills both key tables from the generator, printing " <10m " after every value below
// 10,000,000 and then the largest first sum; then fills the castling keys from a stream
// of their own, so that the tables and the generator's state do not depend on them.
void generate_keys();

// One slot of the table, in the layout the records share (their first 16 bytes).
struct HashEntry {
    std::uint32_t key1 = 0;               // lock
    std::uint32_t key2 = 0;               // its low 19 bits are the slot index
    std::int8_t from = 0;                 // 1 no move, 0 never written since the last clear
    std::int8_t to = 0;                   // a square or a promotion code; 1 none
    std::array<std::uint8_t, 2> unused{};
    std::int32_t score = 0;               // within -30000 .. 30000
    std::int8_t kind = 0;                 // what the score is worth; a hit needs kind > 0
    std::int8_t depth_left = 0;           // iteration depth minus the ply that stored it
    std::int8_t ply = 0;
    std::uint8_t age = 0;                 // game move counter when stored, low 8 bits
    bool operator==(const HashEntry&) const = default;
};
static_assert(sizeof(HashEntry) == 20);
static_assert(offsetof(HashEntry, key1) == 0 && offsetof(HashEntry, key2) == 4);
static_assert(offsetof(HashEntry, from) == 8 && offsetof(HashEntry, to) == 9);
static_assert(offsetof(HashEntry, score) == 12 && offsetof(HashEntry, kind) == 16);
static_assert(offsetof(HashEntry, depth_left) == 17 && offsetof(HashEntry, ply) == 18);
static_assert(offsetof(HashEntry, age) == 19);

// Values of HashEntry::kind.
inline constexpr std::int8_t kind_empty = 0;
inline constexpr std::int8_t kind_searched = 1;          // backed up from below
inline constexpr std::int8_t kind_searched_static = 11;  // as 1, ply closed by evaluation
inline constexpr std::int8_t kind_bounded = 2;           // the node's bounded value
inline constexpr std::int8_t kind_bounded_static = 12;
inline constexpr std::int8_t kind_final = 78;            // all moves searched (magic_number 32)
inline constexpr std::int8_t kind_no_score = -99;        // never a hit
inline constexpr std::int8_t kind_no_score_static = -89;
// The modern search's entries: its score is a bound of the side to move's value, with the
// depth it was searched to in depth_left. A table holds the entries of one style only: the
// think clears it when the style changes.
inline constexpr std::int8_t kind_modern_lower = 51;  // the value is at least the score
inline constexpr std::int8_t kind_modern_upper = 52;  // at most the score
inline constexpr std::int8_t kind_modern_exact = 53;

// The table of the default size, 20 MiB: the one an engine starts with.
inline constexpr std::uint32_t hash_slot_count = 524288;      // 2^19
inline constexpr std::size_t hash_record_bytes = 32;          // of which 16 are used
inline constexpr std::size_t hash_block_bytes = 20971520;     // 20 MiB
inline constexpr std::uint32_t default_hash_megabytes = 20;
// The sizes an interface may ask for (UCI's Hash, xboard's memory), in MiB.
inline constexpr std::uint32_t least_hash_megabytes = 1;
inline constexpr std::uint32_t most_hash_megabytes = 1024;
// The slots of a table of `megabytes`: the most, a power of two, whose records fit the
// block; 20 MiB gives 2^19.
constexpr std::uint32_t hash_slots_for(std::uint32_t megabytes) {
    const std::size_t records = std::size_t{megabytes} * 1048576 / hash_record_bytes;
    std::uint32_t slots = 1;
    while (std::size_t{slots} * 2 <= records) slots *= 2;
    return slots;
}
static_assert(hash_slots_for(default_hash_megabytes) == hash_slot_count);
static_assert(hash_slots_for(least_hash_megabytes) == 32768 && hash_slots_for(64) == 2097152);
inline constexpr std::size_t hash_record_used_bytes = 16;
static_assert(hash_slot_count * hash_record_bytes <= hash_block_bytes);

// Event-marker positions and marks of the table.
inline constexpr int hash_use_marker_position = 11;    // '1': a store or probe ran
inline constexpr int hash_error_marker_position = 15;  // '#': a write beyond the top index

// The slots, three to a 64-byte line (the line's last 4 bytes unused), so that no entry
// straddles two cache lines and a probe costs one memory access.
// The default table's lines are static, as they always were; another size lives in lines
// allocated when an interface asks for it.
class HashSlots {
public:
    static constexpr std::uint32_t per_line = 3;
    static constexpr std::size_t line_bytes = 64;
    HashEntry& operator[](std::uint32_t i) { return lines_[i / per_line].entries[i % per_line]; }
    const HashEntry& operator[](std::uint32_t i) const { return lines_[i / per_line].entries[i % per_line]; }
    std::uint32_t size() const { return count_; }
    void* data() { return lines_; }
    std::size_t bytes() const { return std::size_t{line_count(count_)} * line_bytes; }
    static constexpr std::uint32_t line_count(std::uint32_t slots) { return (slots + per_line - 1) / per_line; }
    void fill(const HashEntry& e) {
        for (std::uint32_t k = 0; k < line_count(count_); ++k) lines_[k].entries.fill(e);
    }
    // Takes `slots` slots: the static lines for the default size, otherwise lines of its
    // own, zeroed. False, with the slots as they were, when the memory cannot be had.
    bool resize(std::uint32_t slots);
    // Slots first .. last set to the pattern, each with its own index as key2; line by
    // line, without the division of the indexed access.
    void fill_indexed(const HashEntry& pattern, std::uint32_t first, std::uint32_t last) {
        const auto put = [&](std::uint32_t i) {
            HashEntry& e = (*this)[i];
            e = pattern;
            e.key2 = i;
        };
        std::uint32_t i = first;
        for (; i <= last && i % per_line != 0; ++i) put(i);
        // Whole lines from one made-up line held in four vector registers, whose key2
        // words step by the slots of a line from one line to the next.
        using Words = std::uint32_t __attribute__((vector_size(16)));
        constexpr std::size_t words = line_bytes / sizeof(Words);
        Line whole{};
        whole.entries.fill(pattern);
        for (std::uint32_t k = 0; k < per_line; ++k) whole.entries[k].key2 = i + k;
        Words part[words];
        std::memcpy(part, &whole, sizeof part);
        Words step[words] = {};
        for (std::uint32_t k = 0; k < per_line; ++k) {
            const std::size_t word = (k * sizeof(HashEntry) + offsetof(HashEntry, key2)) / sizeof(std::uint32_t);
            step[word / 4][word % 4] = per_line;
        }
        static_assert(words == 4);
        Line* line = lines_ + i / per_line;
        for (; i <= last && last - i >= per_line - 1; i += per_line, ++line) {
            auto* out = reinterpret_cast<unsigned char*>(line);
            std::memcpy(out, &part[0], sizeof(Words));
            std::memcpy(out + sizeof(Words), &part[1], sizeof(Words));
            std::memcpy(out + 2 * sizeof(Words), &part[2], sizeof(Words));
            std::memcpy(out + 3 * sizeof(Words), &part[3], sizeof(Words));
            part[0] += step[0];
            part[1] += step[1];
            part[2] += step[2];
            part[3] += step[3];
        }
        for (; i <= last; ++i) put(i);
    }

private:
    struct alignas(line_bytes) Line {
        std::array<HashEntry, per_line> entries;
    };
    static_assert(sizeof(Line) == line_bytes);
    static Line default_lines[];
    Line* lines_ = default_lines;
    std::uint32_t count_ = hash_slot_count;
};

// Everything a table of `megabytes` takes: its block and its slots' lines.
constexpr std::size_t hash_total_bytes(std::uint32_t megabytes) {
    return std::size_t{megabytes} * 1048576 +
           std::size_t{HashSlots::line_count(hash_slots_for(megabytes))} * HashSlots::line_bytes;
}
// The largest table that takes at most `megabytes` in all (xboard's memory counts
// everything), held to the largest size; 0 when even the smallest takes more.
constexpr std::uint32_t hash_megabytes_within(std::uint32_t megabytes) {
    for (std::uint32_t m = megabytes < most_hash_megabytes ? megabytes : most_hash_megabytes; m >= least_hash_megabytes; --m)
        if (hash_total_bytes(m) <= std::size_t{megabytes} * 1048576) return m;
    return 0;
}
static_assert(hash_megabytes_within(1) == 0 && hash_megabytes_within(2) == 1);

struct HashTable {
    HashSlots slots;
    std::uint32_t megabytes = default_hash_megabytes;  // the block's size
    std::size_t block_bytes = hash_block_bytes;
    unsigned char* block = nullptr;   // 32-byte records, allocated once at start-up
    // The slot count until start-up, then the top index and the index mask 2^19 - 1.
    std::uint32_t hash_maxindex = hash_slot_count;
    HashEntry probe_buffer{};         // the staged entry; move ordering takes its move
    std::uint32_t last_index = 0;     // slot of the last read or write
};
extern HashTable hash_table;

// The end-of-move report prints them as whole numbers.
struct HashCounters {
    std::int64_t write = 0;
    std::int64_t nowrite = 0;
    std::int64_t read = 0;
    std::int64_t read_ok = 0;
    std::int64_t cut_off = 0;        // "nofinal(cut-off!)"
    std::int64_t no_hash_hit = 0;
    std::int64_t error = 0;          // never reset
    std::int64_t used = 0;           // slots newly taken since the last clear
    std::int64_t pre_va = 0;         // not counted by the table, printed as 0
    std::int64_t pre_va_hit = 0;
    std::int64_t read_ok_final = 0;
};
extern HashCounters hash_counters;

// Where the table's trace lines go: the search trace file, which the reports own.
struct HashTrace {
    std::FILE* file = nullptr;
    std::int32_t print_read_write_hash = 0;  // 1: the H-read and H-write lines too
};
extern HashTrace hash_trace;

// What the search knows of the node it probes or stores.
struct HashNode {
    int ply = 0;                // P: its keys are position.ply_state(P)'s
    int depth = 0;              // D, the depth of the iteration
    bool trace_active = false;  // the search trace covers this ply
};

enum class ProbeResult {
    miss,
    hit_move,   // the probe buffer's move is the hash move for ordering
    hit_score,  // the probe buffer's score is the node's value and ends the node
};

// Start-up: the size lines (only when use_hashtables > 0), the one allocation of the
// block (zeroed) and the top index. When the block cannot be had, a short line says so
// and the table stays switched off for the run.
void allocate_hashtables();
// An interface's size in MiB (least_hash_megabytes .. most_hash_megabytes): a block of
// that size and the slots hash_slots_for gives, emptied. False, with the table as it was,
// when the size is out of range or the memory cannot be had.
bool resize_hashtables(std::uint32_t megabytes);
// Slots in use, per mille of the table.
int hash_permille_used();
// Shutdown: releases the block; the table is switched off from then on.
void release_hashtables();
// True when use_hashtables > 0 and the block exists.
bool hashtables_on();

// Writes a pattern at the lowest and highest indices and reads it back, reporting each
// difference; ends with "\n End of check-hashtables\n".
void check_hashtables();
// Empties every slot but 0 and the top one and resets the used counter.
void clear_hashtables();
// Resets the counters of one think (not error, not used).
void reset_hash_counters();

// Copies slot i, with its record's first 16 bytes, into the probe buffer.
void hash_read(std::uint32_t index);
// Stores the probe buffer at slot i and in its record; never at 0 or the top index.
void hash_write(std::uint32_t index);

// End of the search of a node: keeps its result unless the slot holds a deeper one of
// this game move or the same result already.
void hash_store(const HashNode& node, int from, int to, std::int32_t score, int kind);
// The position just reached at the node's ply.
ProbeResult hash_probe(const HashNode& node);
// The position keys a plain move or capture of the side to move from-to leads to, worked
// out as the make works them, for a look at the table before the move is made. A castling,
// a promotion, an en passant capture, or a move that changes a castling right or the
// en-passant entry, may lead elsewhere: the guess then only fetches another slot.
inline std::uint32_t key2_after_plain_move(int from, int to) {
    const auto& keys = key_tables.key_table2;
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    const auto piece = static_cast<std::size_t>(piece_key_index(position.board[from]));
    const int captured = position.board[to];
    std::uint32_t key2 = position.ply_state(position.ply).key2 ^ keys[0][0] ^ keys[f][piece] ^ keys[t][piece];
    if (captured != EMPTY) key2 ^= keys[t][static_cast<std::size_t>(piece_key_index(captured))];
    return key2;
}
// Asks the memory for the slot of that guess, so that the probe after the make seldom
// waits for it. Inline: the search asks once a node.
inline void prefetch_slot_after_move(int from, int to) {
    if (!on_board(from) || !on_board(to)) return;  // a promotion code, or no move
    __builtin_prefetch(&hash_table.slots[key2_after_plain_move(from, to) & hash_table.hash_maxindex]);
}
// With magic_number 32: re-marks the searched entry of the ply's position as final once
// all its moves were searched.
void mark_hash_final(int ply);
