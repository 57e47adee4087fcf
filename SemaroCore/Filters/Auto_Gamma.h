#pragma once

#include "SemaroCore/Filters/CGamma_Simple_Filter.h"

// Chooses a gamma from the mean brightness of the image: darker images are
// brightened, images above mid-grey are left alone. Rows and the closing
// step are those of the simple gamma filter.
class Auto_Gamma : public CGamma_Simple_Filter
{
public:
    Auto_Gamma(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;

    // The gamma for a mean brightness (acu / acount of the luma counts).
    static float GammaOfMean(double mean, float factor);

private:
    // Adds the sampled lumas of the input into the published luma array.
    void CountSamples();

    float mFactor = 0.8f;
};
