// Machines told apart by how fast they are, not only by what they say of
// themselves: two hosts of one processor model, core count and memory (a
// cloud's "AMD EPYC x 15") may differ two or three times in speed. Each
// record measured its machine's ceiling (one run into memory, in the same
// session); records whose words match but whose ceilings lie further
// apart than one host's ceilings do are different machines.
#pragma once

#include <vector>

#include "entry.h"

// One host's ceilings lie within this ratio of each other: those of this
// machine ranged 806,000 to 877,000 FPS (9 %) at a load average of 6, the
// memory runs being 58 ms, one tick of the clock 2 % of them, on cores
// others shared. Hosts here have differed by 2 to 3 times.
constexpr double most_ceiling_spread = 1.25;

// Splits each machine's records where its ceilings, in order, step by more
// than most_ceiling_spread: each part is a machine of its own, its words
// ending in its ceilings' range ("..., ceiling 862,069 to 877,193 FPS");
// records without a ceiling then stand apart ("..., ceiling unknown"), and
// where there is one part they join it. Sets each record's share of its
// machine's ceiling.
void tell_machines_apart(std::vector<ReportedRecord>& records);
