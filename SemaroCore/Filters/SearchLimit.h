#pragma once

// The limit search of the contrast stretches: walks a 256-bin histogram from
// one index towards another (both included) and returns the first index
// whose bin exceeds the threshold, or kNoLimit when none does, in which case
// the caller keeps the limit it had.
constexpr int kNoLimit = -1;

int SearchLimit(const double histogram[256], double threshold, int from, int last);

// The luma limits of the late stretches: left from 0 up, right from 255
// down to 1, each logged when found and kept when not.
void SearchLumaLimits(const double luma[256], double threshold, int& left, int& right);
