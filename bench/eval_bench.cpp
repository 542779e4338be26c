// velmora-eval-bench: speed of the static evaluation over a fixed list of positions, each
// evaluated many times as leaves of one search would be. The sum of the scores is printed
// as a signature of the evaluation's values; the figure (evaluations per second) comes last.

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"

#include <chrono>
#include <cstdio>

namespace {

constexpr const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 6 5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 11",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/8/2B5/6P1/5PK1/8 b - - 0 40",
};

// Black's pieces still on their start squares, as the think driver counts them.
int home_rank_count() {
    constexpr std::int8_t start_rank[8] = {-ROOK, -KNIGHT, -BISHOP, -QUEEN, -KING, -BISHOP, -KNIGHT, -ROOK};
    int count = 0;
    for (int file = 1; file <= 8; ++file) count += position.board[make_square(file, 8)] == start_rank[file - 1];
    return count;
}

}  // namespace

int main() {
    reset_rules_to_built_in();
    reset_to_orthodox();
    install_piece_values();
    search_state.horizon = max_ply;  // every call a full evaluation
    constexpr int rounds = 100000;
    long long evaluations = 0;
    long long signature = 0;
    double seconds = 0;
    for (const char* text : bench_positions) {
        if (set_position_from_text(text) != nullptr) {
            std::printf("bad bench position: %s\n", text);
            return 1;
        }
        generate_node_moves();
        search_state.home_rank_count = home_rank_count();
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round) {
            search_state.nodes += 1;  // a new node each time, as in the search
            signature += evaluate();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        evaluations += rounds;
    }
    std::printf("evaluations: %lld\n", evaluations);
    std::printf("score signature: %lld\n", signature);
    std::printf("evaluations per second: %.0f\n", static_cast<double>(evaluations) / seconds);
    return 0;
}
