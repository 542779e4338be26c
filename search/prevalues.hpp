#pragma once
#include <array>
#include <cstdint>
extern const std::array<std::int32_t, 120> centre_table;
void assign_prevalues(int ply);
