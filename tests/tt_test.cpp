/*
 * Checks the transposition table and the random generator behind its keys, mostly by fixed
 * numbers. The code under test keeps its state in globals: a store or probe takes its keys from
 * position.ply_state(ply), the low bits of key2 choose the slot, and entries pass through the
 * shared hash_table.probe_buffer. The table fixture therefore rebuilds settings, position, table,
 * keys and counters before each of its tests. What the engine prints is captured from stdout, and
 * its trace is read back from a temporary file. The last test plays random games to compare
 * guessed keys with those a made move gives.
 */
#include "search/tt.hpp"

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include "random_games.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a plain function pointer, so a lambda passed here must capture nothing. Calls cannot be
// nested, because GoogleTest allows one stdout capture at a time.
std::string captured(void (*step)()) {
    ::testing::internal::CaptureStdout();
    step();
    return ::testing::internal::GetCapturedStdout();
}

// Everything a trace file received.
std::string contents(std::FILE* file) {
    // Reading on to EOF leaves the position at the end again, so the engine can go on writing, and
    // a later call returns the whole text from the start.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

// Each draw is 16807 times the last value modulo 2147483647, and the result is also the next seed,
// so seed 1 gives 16807 itself.
TEST(RandomGenerator, IsTheMinimalStandardGenerator) {
    random_generator.random_seed = 1;
    EXPECT_EQ(next_random(), 16807);
    EXPECT_EQ(random_generator.random_seed, 16807);
    random_generator.random_seed = 1;
    std::int32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = next_random();
    EXPECT_EQ(value, 1043618065);  // the published check value of the generator
    // Schrage's method at the top of the range, where a plain product would overflow.
    random_generator.random_seed = 2147483646;
    // This seed is -1 modulo 2147483647, so the draw is 2147483647 - 16807 = 2147466840.
    EXPECT_EQ(next_random(), 2147466840);
    // 127773 is 2147483647 / 16807 rounded down, with 2836 left over. Schrage's difference is 0 -
    // 2836, and adding 2147483647 gives 2147480811, which equals the plain product.
    random_generator.random_seed = 127773;  // Schrage's difference is negative here
    EXPECT_EQ(next_random(), 16807 * 127773);
}

// Puts the seed back before generating, so two runs can be compared cell by cell and line by line.
class KeyGeneration : public ::testing::Test {
protected:
    static std::string generate_from_seed_one() {
        random_generator.random_seed = 1;
        return captured(generate_keys);
    }
};

TEST_F(KeyGeneration, TablesComeFromTheGeneratorAlone) {
    const std::string lines = generate_from_seed_one();
    EXPECT_EQ(lines, " <10m \n maxil=  2146319796 ");
    // A copy by value, because the second run below writes into the same global tables.
    const KeyTables first = key_tables;
    EXPECT_EQ(random_generator.random_seed, 1754324615);  // 99 x 12 cells of four draws, no more
    // Values worked out apart from the engine, from seed 1 and the drawing order.
    EXPECT_EQ(key_tables.key_table1[0][0], 282492086u);   // side-to-move key
    EXPECT_EQ(key_tables.key_table2[0][0], 2607593761u);
    EXPECT_EQ(key_tables.key_table2[5][2], 3167372u);     // the one value below ten million
    EXPECT_EQ(key_tables.key_table1[98][11], 2026273591u);
    // 4920 + 2147483531 passes 2^31: read as negative, its magnitude is 2147478845.
    EXPECT_EQ(key_tables.key_table2[27][3], 2147478845u + 2145538955u);

    // Zeroed so that the second run has to set the castling keys again; values left from the first
    // would pass the comparison unnoticed. The big tables stay filled, which shows that generation
    // overwrites and does not add to them.
    key_tables.castle_key1 = {};
    key_tables.castle_key2 = {};
    EXPECT_EQ(generate_from_seed_one(), lines);
    EXPECT_EQ(key_tables.key_table1, first.key_table1);
    EXPECT_EQ(key_tables.key_table2, first.key_table2);
    EXPECT_EQ(key_tables.castle_key1, first.castle_key1);
    EXPECT_EQ(key_tables.castle_key2, first.castle_key2);
    EXPECT_EQ(random_generator.random_seed, 1754324615);

    // The castling keys are their own: set, distinct, and the same from any seed.
    random_generator.random_seed = 12345;
    captured(generate_keys);
    EXPECT_EQ(key_tables.castle_key1, first.castle_key1);
    EXPECT_EQ(key_tables.castle_key2, first.castle_key2);
    // Two rights that differ in castle_key1 already differ as key pairs, so castle_key2 is only
    // tested for being set.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(first.castle_key1[i], 0u);
        EXPECT_NE(first.castle_key2[i], 0u);
        for (int j = 0; j < i; ++j) EXPECT_NE(first.castle_key1[i], first.castle_key1[j]);
    }
}

class HashTableTest : public ::testing::Test {
protected:
    // The position comes after the rules are reset, and the hand-made keys come last, since they
    // replace whatever setting up the position left at ply 2.
    void SetUp() override {
        reset_settings();
        reset_rules_to_built_in();
        ASSERT_EQ(set_position_from_text(orthodox_start_text), nullptr);
        // The first figure is 524288 entries of 20 bytes, and the second is twice that. Afterwards
        // hash_maxindex is one less than the entry count, so that it can serve as a mask.
        EXPECT_EQ(captured(allocate_hashtables),
                  "hash_maxindex*sizeof(hash) = 10485760 bytes\nallocated 20971520 bytes for hashtables\n");
        random_generator.random_seed = 1;
        captured(generate_keys);
        clear_hashtables();
        reset_hash_counters();
        // Set by hand because reset_hash_counters leaves this counter as it was.
        hash_counters.error = 0;
        hash_trace = HashTrace{};
        event_markers = EventMarkers{};
        position.game_move_counter = 0;
        // These keys do not belong to the start position. Ply 2 is used because it is the first
        // ply where a hit may end the node.
        set_keys(2, 0x12345678u, 0x9ABCDEF0u);
    }
    // Closing a tmpfile also deletes it. The settings go back so that a value changed by one test
    // does not reach tests outside this fixture.
    void TearDown() override {
        if (hash_trace.file) std::fclose(hash_trace.file);
        hash_trace = HashTrace{};
        reset_settings();
    }

    static void set_keys(int ply, std::uint32_t key1, std::uint32_t key2) {
        position.ply_state(ply).key1 = key1;
        position.ply_state(ply).key2 = key2;
    }
    // The mask 0x7FFFF keeps the low 19 bits of key2: 0x9ABCDEF0 gives 0x4DEF0, slot 319216.
    static std::uint32_t index_of(int ply) { return position.ply_state(ply).key2 & hash_table.hash_maxindex; }
    // What a read of the node's slot finds, without touching the counters.
    static HashEntry slot_of(int ply) {
        // Overwrites probe_buffer, so look at the result of a probe before calling this. The entry
        // is returned by value and outlives the next read.
        hash_read(index_of(ply));
        return hash_table.probe_buffer;
    }
    // Returns void because ASSERT_NE needs it; a failure leaves only this helper, not the test
    // that called it.
    static void open_trace(bool reads_and_writes) {
        hash_trace.file = std::tmpfile();
        ASSERT_NE(hash_trace.file, nullptr);
        hash_trace.print_read_write_hash = reads_and_writes ? 1 : 0;
    }
};

TEST_F(HashTableTest, StartUpLeavesTheTopIndexAsTheMask) {
    EXPECT_EQ(hash_table.hash_maxindex, 524287u);
    EXPECT_TRUE(hashtables_on());
    EXPECT_EQ(index_of(2), 0x9ABCDEF0u & 0x7FFFFu);
}

TEST_F(HashTableTest, StoreThenProbeGivesTheMove) {
    // {2, 6} is the ply and the search depth, so 6 - 2 = 4 plies are left below the node. Squares
    // count ten to a rank from a1 = 21 to h8 = 98, which makes 35 e2 and 55 e4.
    hash_store({2, 6}, 35, 55, 17, kind_searched);
    EXPECT_EQ(hash_counters.write, 1);
    EXPECT_EQ(hash_counters.used, 1);
    EXPECT_EQ(event_markers.text[hash_use_marker_position], '1');
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::hit_move);  // use_hashtables 1: moves only
    const HashEntry& e = hash_table.probe_buffer;
    EXPECT_EQ(e.key1, 0x12345678u);
    EXPECT_EQ(e.key2, 0x9ABCDEF0u);
    EXPECT_EQ(e.from, 35);
    EXPECT_EQ(e.to, 55);
    EXPECT_EQ(e.score, 17);
    EXPECT_EQ(e.kind, kind_searched);
    EXPECT_EQ(e.depth_left, 4);
    EXPECT_EQ(e.ply, 2);
    EXPECT_EQ(e.age, 0);
    EXPECT_EQ(hash_counters.read, 1);
    EXPECT_EQ(hash_counters.read_ok, 1);
    EXPECT_EQ(hash_counters.cut_off, 0);
}

TEST_F(HashTableTest, DeeperResultOfThisGameMoveSurvivesButNotOfAnEarlierOne) {
    hash_store({2, 6}, 35, 55, 17, kind_searched);  // depth_left 4
    hash_store({2, 4}, 35, 55, 99, kind_searched);  // depth_left 2: refused
    EXPECT_EQ(hash_counters.nowrite, 1);
    EXPECT_EQ(slot_of(2).score, 17);
    hash_store({2, 6}, 36, 56, 23, kind_searched);  // as deep: replaces it
    EXPECT_EQ(slot_of(2).score, 23);

    position.game_move_counter = 1;  // a move later the old entry loses its protection
    hash_store({2, 4}, 35, 55, 99, kind_searched);
    const HashEntry e = slot_of(2);
    EXPECT_EQ(e.score, 99);
    EXPECT_EQ(e.depth_left, 2);
    EXPECT_EQ(e.age, 1);
    // The first, third and fourth stores were written. They share one slot, so used stays at 1.
    EXPECT_EQ(hash_counters.write, 3);
    EXPECT_EQ(hash_counters.used, 1);
}

TEST_F(HashTableTest, TheSameResultTwiceIsWrittenOnce) {
    hash_store({2, 3}, 35, 55, -40, kind_bounded);
    hash_store({2, 3}, 35, 55, -40, kind_bounded);
    EXPECT_EQ(hash_counters.write, 1);
    EXPECT_EQ(hash_counters.nowrite, 1);
    // No move is no move, however it is written.
    hash_store({2, 3}, 0, 0, 5, kind_bounded);
    // Both ways of saying "no move" are stored as from 1, to 1, so this store equals the one
    // before it and is not written again.
    hash_store({2, 3}, 1, 7, 5, kind_bounded);
    EXPECT_EQ(hash_counters.write, 2);
    EXPECT_EQ(hash_counters.nowrite, 2);
    EXPECT_EQ(slot_of(2).from, 1);
    EXPECT_EQ(slot_of(2).to, 1);
}

TEST_F(HashTableTest, ScoresBeyondMateAndFromSquaresOffTheBoardAreNotStored) {
    open_trace(false);
    for (const std::int32_t score : {30001, -30001, 31111}) hash_store({2, 6, true}, 35, 55, score, kind_searched);
    EXPECT_EQ(hash_counters.write + hash_counters.nowrite, 0);
    EXPECT_EQ(event_markers.text[hash_use_marker_position], '.');  // refused before the slot is looked at
    // Squares on either side of the range 21 to 98. Unlike a bad score, a bad from square gets as
    // far as the nowrite counter.
    for (const int from : {20, 15, 99, 111, -5}) hash_store({2, 6, true}, from, 55, 0, kind_searched);
    EXPECT_EQ(hash_counters.write, 0);
    EXPECT_EQ(hash_counters.nowrite, 5);
    EXPECT_EQ(slot_of(2).from, 0);
    EXPECT_EQ(contents(hash_trace.file), " (HwriteFejlScore=30001 (HwriteFejlScore=-30001 (HwriteFejlScore=31111"
                                         " NoWrite NoWrite NoWrite NoWrite NoWrite");
    // Exactly 30000 either way is still accepted, and so is h8, the highest square. The store does
    // not ask whether the move fits the position.
    hash_store({2, 6}, 35, 55, 30000, kind_searched);
    hash_store({2, 6}, 98, 88, -30000, kind_searched);
    EXPECT_EQ(hash_counters.write, 2);
}

TEST_F(HashTableTest, EntriesWithoutAScoreNeverHit) {
    for (const int kind : {kind_no_score, kind_no_score_static, kind_empty}) {
        clear_hashtables();
        hash_store({2, 6}, 35, 55, 0, kind);
        EXPECT_EQ(slot_of(2).kind, kind);
        EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss) << kind;
        // A miss empties the buffer, so a caller cannot pick up the move of an entry that was
        // turned down.
        EXPECT_EQ(hash_table.probe_buffer.kind, kind_empty);
    }
    EXPECT_EQ(hash_counters.read_ok, 0);
}

TEST_F(HashTableTest, BothKeysMustMatch) {
    hash_store({2, 6}, 35, 55, 0, kind_searched);
    // Only key1 differs, by one, so the same slot is read and its key comparison has to fail.
    set_keys(2, 0x12345679u, 0x9ABCDEF0u);
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    set_keys(2, 0x12345678u, 0x9ABCDEF0u + 0x80000u);  // the same slot, another key2
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    EXPECT_EQ(hash_counters.no_hash_hit, 2);
}

TEST_F(HashTableTest, AMoveOfTheSideThatJustMovedIsAMiss) {
    // White to move in the start position: e7 holds a black pawn, e2 a white one.
    hash_store({2, 6}, 85, 65, 0, kind_searched);
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    hash_store({2, 6}, 44, 64, 0, kind_searched);  // an empty square
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    hash_store({2, 6}, 35, 55, 0, kind_searched);
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::hit_move);
    // The stored e2e4 has not changed, but with Black to move the piece on e2 belongs to the other
    // side.
    position.side_to_move = BLACK;
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    position.side_to_move = WHITE;
    hash_store({2, 6}, 1, 1, 0, kind_bounded);  // no move: nothing to test
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::hit_move);
}

TEST_F(HashTableTest, ADeepEnoughHitEndsTheNodeOnlyWithFullUse) {
    hash_store({2, 6}, 35, 55, 250, kind_searched);  // depth_left 4
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::hit_move);
    // With 78 the score may be used as well as the move; with 1 only the move is.
    settings.use_hashtables = 78;
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::hit_score);
    EXPECT_EQ(hash_table.probe_buffer.score, 250);
    // Needs 5 - 2 = 3 plies, and the entry has 4.
    EXPECT_EQ(hash_probe({2, 5}), ProbeResult::hit_score);
    EXPECT_EQ(hash_probe({2, 7}), ProbeResult::hit_move);  // needs 5 plies, the entry has 4
    EXPECT_EQ(hash_counters.cut_off, 2);
    EXPECT_EQ(hash_counters.read_ok, 4);
    // Below ply 2 a hit only orders moves.
    set_keys(1, 0x12345678u, 0x9ABCDEF0u);
    // The same slot with 4 plies stored and only 3 - 1 = 2 needed: it is the ply, not the depth,
    // that holds the score back.
    EXPECT_EQ(hash_probe({1, 3}), ProbeResult::hit_move);
}

TEST_F(HashTableTest, MissesBetweenTheRootAndTheHorizonAreCountedAndTraced) {
    open_trace(false);
    for (const int ply : {0, 1, 2, 5, 6}) {
        // 0x80000 lies just above the mask, so the slot is 1000, the number shown in the trace.
        set_keys(ply, 7, 0x80000u + 1000u);
        hash_probe({ply, 6, true});
    }
    EXPECT_EQ(hash_counters.no_hash_hit, 2);  // plies 2 and 5 of 6
    EXPECT_EQ(hash_counters.read, 5);
    EXPECT_EQ(contents(hash_trace.file), " NoHashHit 1000  NoHashHit 1000 ");
}

TEST_F(HashTableTest, ReadAndWriteTraceLines) {
    open_trace(true);
    // A store reads the slot before writing it, which is why one store leaves an H-read line and
    // then an H-write line.
    hash_store({2, 6, true}, 35, 55, -12, kind_searched);
    // The probe below still prints age 0: the trace shows the age kept in the entry, not the
    // current move count.
    position.game_move_counter = 3;
    hash_probe({2, 6, true});
    const std::string index = std::to_string(index_of(2));
    // The cleared slot's "no square" 0 prints as the characters its arithmetic gives.
    const std::string lines = " (H-read: " + index + "  `/`/ 0 0 -99 -99 0)"
                              " (H-write: " + index + "  e2e4 -12 0 4 2 1)"
                              " (H-read: " + index + "  e2e4 -12 0 4 2 1)";
    // After the move come score, age, depth_left, ply and kind. A square prints as its file letter
    // and its tens digit less one, so 35 gives e2, while 0 gives the characters just before 'a'
    // and '0'.
    EXPECT_EQ(contents(hash_trace.file), lines);
    // Neither without the option nor beyond the traced plies.
    hash_trace.print_read_write_hash = 0;
    hash_probe({2, 6, true});
    hash_trace.print_read_write_hash = 1;
    hash_probe({2, 6, false});
    hash_store({2, 6, false}, 35, 55, -13, kind_searched);
    EXPECT_EQ(contents(hash_trace.file), lines);
}

TEST_F(HashTableTest, WritesNeverReachTheFirstAndTheTopSlot) {
    // hash_write takes its entry from probe_buffer, so the buffer is filled by hand here.
    hash_table.probe_buffer = HashEntry{};
    hash_table.probe_buffer.kind = kind_searched;
    hash_table.probe_buffer.from = 35;
    hash_write(0);
    hash_write(524287);
    EXPECT_EQ(hash_table.slots[0], HashEntry{});
    EXPECT_EQ(hash_table.slots[524287], HashEntry{});
    EXPECT_EQ(hash_counters.error, 0);
    hash_write(524288);  // beyond the top index: refused and noted
    EXPECT_EQ(hash_counters.error, 1);
    EXPECT_EQ(event_markers.text[hash_error_marker_position], '#');
    // A store whose slot is one of the two counts, but leaves it as it was.
    set_keys(2, 5, 0x80000u);
    hash_store({2, 6}, 35, 55, 0, kind_searched);
    // 0xFFFFF under the mask is 524287, the top slot; 0x80000 above gave slot 0.
    set_keys(3, 5, 0xFFFFFu);
    hash_store({3, 6}, 35, 55, 0, kind_searched);
    EXPECT_EQ(hash_table.slots[0], HashEntry{});
    EXPECT_EQ(hash_table.slots[524287], HashEntry{});
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    EXPECT_EQ(hash_probe({3, 6}), ProbeResult::miss);
    // The clear leaves them alone too.
    hash_table.slots[0].score = 4;
    clear_hashtables();
    EXPECT_EQ(hash_table.slots[0].score, 4);
    // The clear passes over this slot, so the test takes its own mark away.
    hash_table.slots[0] = HashEntry{};
}

TEST_F(HashTableTest, ClearEmptiesTheSlots) {
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    hash_counters.used = 1;
    clear_hashtables();
    EXPECT_EQ(hash_counters.used, 0);
    const HashEntry e = slot_of(2);
    EXPECT_EQ(e.key1, 0u);
    // A cleared slot holds its own index as key2 and 0 as key1, so it does not match the keys of
    // this node.
    EXPECT_EQ(e.key2, index_of(2));
    EXPECT_EQ(e.from, 0);
    EXPECT_EQ(e.kind, kind_empty);
    EXPECT_EQ(e.depth_left, -99);
    EXPECT_EQ(e.ply, -99);
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
}

TEST_F(HashTableTest, SelfCheckIsSilentButForItsLastLine) {
    // The check fills the slots with values worked out from their index and leaves them there, so
    // real entries do not survive it.
    EXPECT_EQ(captured(check_hashtables), "\n End of check-hashtables\n");
    hash_read(97);
    EXPECT_EQ(hash_table.probe_buffer.key1, 98u);
    EXPECT_EQ(hash_table.probe_buffer.score, 97);
    // 97 % 53 is 44. Index 524286 below gives the score 524286 % 22222 = 13180.
    EXPECT_EQ(hash_table.probe_buffer.age, 97 % 53);
    hash_read(524286);
    EXPECT_EQ(hash_table.probe_buffer.key2, 524286u);
    EXPECT_EQ(hash_table.probe_buffer.score, 524286 % 22222);
    EXPECT_EQ(hash_table.slots[0], HashEntry{});
}

TEST_F(HashTableTest, TableOffPrintsNothingStoresNothingAndAlwaysMisses) {
    settings.use_hashtables = 0;
    EXPECT_EQ(captured(allocate_hashtables), "");
    EXPECT_NE(hash_table.block, nullptr);  // allocated all the same
    EXPECT_EQ(hash_table.hash_maxindex, 524287u);
    EXPECT_FALSE(hashtables_on());
    settings.use_hashtables = 1;
    // Stored while the table is on, to give the clear at the end of the test something to remove.
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    settings.use_hashtables = 0;
    reset_hash_counters();
    hash_counters.used = 0;
    event_markers = EventMarkers{};
    open_trace(true);
    set_keys(3, 1, 2);
    const std::string output = captured([] {
        hash_store({3, 6, true}, 35, 55, 1, kind_searched);
        // With the table on, this score would leave an error note in the trace; here even that
        // must not appear.
        hash_store({3, 6, true}, 35, 55, 40000, kind_searched);
        // Filled first, so that the empty buffer after the probe can only come from the miss.
        hash_table.probe_buffer.from = 35;
        hash_table.probe_buffer.kind = kind_searched;
        EXPECT_EQ(hash_probe({2, 6, true}), ProbeResult::miss);
        EXPECT_EQ(hash_table.probe_buffer.from, 0);
        EXPECT_EQ(hash_table.probe_buffer.kind, kind_empty);
        hash_write(100);
    });
    EXPECT_EQ(output, "");
    EXPECT_EQ(contents(hash_trace.file), "");
    EXPECT_EQ(hash_counters.write + hash_counters.nowrite + hash_counters.read + hash_counters.used, 0);
    EXPECT_EQ(event_markers.text[hash_use_marker_position], '.');
    EXPECT_EQ(slot_of(3).from, 0);
    // The clear still empties the table, so switching it on later finds no old game.
    clear_hashtables();
    EXPECT_EQ(slot_of(2).from, 0);
}

TEST_F(HashTableTest, FinalMarkingNeedsTheExperimentAndASearchedEntry) {
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    mark_hash_final(2);
    EXPECT_EQ(slot_of(2).kind, kind_searched);
    settings.magic_number = 32;
    mark_hash_final(2);
    EXPECT_EQ(slot_of(2).kind, kind_final);
    EXPECT_EQ(slot_of(2).score, 9);
    // An equally deep result may replace even a final entry, and as a bounded one it then stays
    // unmarked.
    hash_store({2, 6}, 35, 55, 9, kind_bounded);
    mark_hash_final(2);
    EXPECT_EQ(slot_of(2).kind, kind_bounded);
}

TEST_F(HashTableTest, ThinkResetKeepsErrorAndUsed) {
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    hash_probe({2, 6});
    // An index beyond the table raises error, and the first store raised used: the two counters
    // the reset must leave alone.
    hash_write(600000);
    reset_hash_counters();
    const HashCounters& c = hash_counters;
    EXPECT_EQ(c.write + c.nowrite + c.read + c.read_ok + c.cut_off + c.no_hash_hit, 0);
    EXPECT_EQ(c.error, 1);
    EXPECT_EQ(c.used, 1);
}

TEST_F(HashTableTest, WithoutTheBlockTheTableIsOff) {
    // use_hashtables is still 1 here, so it is the absent block alone that turns the table off.
    release_hashtables();
    EXPECT_FALSE(hashtables_on());
    hash_store({2, 6}, 35, 55, 9, kind_searched);
    EXPECT_EQ(hash_probe({2, 6}), ProbeResult::miss);
    // Not even the closing line is printed without a block.
    EXPECT_EQ(captured(check_hashtables), "");
    clear_hashtables();
    EXPECT_EQ(hash_counters.write, 0);
    captured(allocate_hashtables);
    EXPECT_TRUE(hashtables_on());
}

}  // namespace

// The slot fetched before a move is made is the one its make reaches, for every plain move
// and capture that leaves the castling rights and the en-passant entry as they were: a
// guess wrong there would fetch for nothing at nearly every node. Random games in every
// variant, every legal move of every position on the way.
TEST(TablePrefetch, PlainMovesGuessTheKeysTheirMakeGives) {
    // There is no fixture here, so the rules and keys are set up in place. Only keys are compared,
    // so no table is allocated.
    reset_rules_to_built_in();
    random_generator.random_seed = 1;
    captured(generate_keys);
    int guessed = 0;
    random_games::for_each_position(11, [&guessed](const std::string& where) {
        const int count = generate_legal_moves();
        // Kept in a local because enter_move goes one ply deeper, while the move lists of this
        // node stay under the old number.
        const int ply = position.ply;
        for (int i = 0; i < count; ++i) {
            const int from = move_lists.move_from[ply][i], to = move_lists.move_to[ply][i];
            if (!on_board(to)) continue;  // a promotion
            // Taken before the move is made, as a prefetch would be, from the position the move
            // starts in.
            const std::uint32_t guess = key2_after_plain_move(from, to);
            // A change in castling rights or the en-passant square also changes the key, and the
            // plain guess leaves that out. Such moves are still made and taken back, but not
            // compared.
            const PlyState before = position.ply_state(ply);
            ASSERT_TRUE(enter_move(i)) << where;
            const PlyState& after = position.ply_state(ply + 1);
            const bool same_rights = before.castle_white_short == after.castle_white_short &&
                                     before.castle_black_short == after.castle_black_short &&
                                     before.castle_white_long == after.castle_white_long &&
                                     before.castle_black_long == after.castle_black_long;
            if (move_lists.move_kind[ply] == MoveKind::plain && same_rights && before.ep_square == 0 &&
                after.ep_square == 0) {
                // The move has been made, so the side to move is now the opponent; the minus sign
                // gives back the side that moved.
                EXPECT_EQ(guess, after.key2) << where << " " << move_text(from, to, -position.side_to_move).view();
                ++guessed;
            }
            // Has to follow every successful enter_move, because the next index refers to the
            // position the list was generated in.
            leave_move();
        }
    });
    // Without this the test would also pass if the conditions above had filtered out every move.
    EXPECT_GT(guessed, 0);
}
