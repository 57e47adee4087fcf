#pragma once

#include "IconImage.h"

#include <QImage>

#include <vector>

// Every image of the set enlarged (pixels kept square, so that
// antialiasing and stray pixels show), on a light and on a dark panel, and
// the icons once more at their own size, the way a window shows them.
QImage makeContactSheet(const std::vector<QImage>& images);
