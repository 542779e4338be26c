// velmora-bench: throughput of the position reader over a fixed list of texts.
// The figure (positions read per second) is printed last.

#include "board/notation.hpp"
#include "board/position.hpp"

#include <chrono>
#include <cstdio>

namespace {

constexpr const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";",
};

}  // namespace

int main() {
    reset_rules_to_built_in();
    constexpr int rounds = 200000;
    const auto start = std::chrono::steady_clock::now();
    long loaded = 0;
    for (int round = 0; round < rounds; ++round)
        for (const char* text : bench_positions) loaded += set_position_from_text(text) == nullptr;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("positions read: %ld\n", loaded);
    std::printf("positions per second: %.0f\n", static_cast<double>(loaded) / seconds);
    return loaded == rounds * static_cast<long>(std::size(bench_positions)) ? 0 : 1;
}
