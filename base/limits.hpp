#pragma once
// How deep the search may walk: every per-ply array of every layer is sized by these.

inline constexpr int max_ply = 48;             // the search walks plies 0..48
inline constexpr int ply_count = max_ply + 1;
