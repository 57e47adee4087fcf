#pragma once

class CARGBPlane;
class CUserParams;

// Rebuilds the four published histograms from the current image, sampling
// every rowStep-th row and colStep-th column and counting each sample with
// the weight rowStep x colStep. Nothing else of the record changes.
//
// The rows are split into blocks of at most 200 rows by halving, and each
// block samples from its own first row, so the result is the same whichever
// worker runs which block.
void RefreshHistograms(const CARGBPlane& input, CUserParams& params, int rowStep, int colStep);

// One block of the refresh: rows first, first + rowStep, ... below end.
// Adds into the four 256-bin tables (luma, red, green, blue).
void CalcHistForVerticalRange(const CARGBPlane& input, int first, int end, int rowStep, int colStep,
                              unsigned long long luma[256], unsigned long long red[256],
                              unsigned long long green[256], unsigned long long blue[256]);
