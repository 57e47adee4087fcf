#pragma once

// The limit search of the contrast stretches: walks a 256-bin histogram from
// one index towards another (both included) and returns the first index
// whose bin exceeds the threshold, or kNoLimit when none does, in which case
// the caller keeps the limit it had.
constexpr int kNoLimit = -1;

int SearchLimit(const double histogram[256], double threshold, int from, int last);
