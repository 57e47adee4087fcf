#pragma once

#include <QImage>

// The colour picker's palette. The picker takes the pixel under the pointer
// as the colour, so every pixel is a colour in its own right (nothing is
// blended): hues across, from white through the full colour to black down,
// and a grey band from black to white at the bottom. The pure hues, white,
// black and the band's ends are a few pixels wide, so that they are easy to
// hit.
QImage makeColorPickerPalette();
