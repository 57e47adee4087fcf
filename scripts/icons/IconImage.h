#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// One image of the icon set: its file (relative to gui/resources/) and the
// resource paths the windows load it by (without the ":/"), spaces and
// spellings exactly as the windows name them.
struct IconImage
{
    QString file;
    std::vector<QString> aliases;
    std::function<QImage()> make;
};

// Every image, in the order of the contact sheet.
const std::vector<IconImage>& iconImages();
