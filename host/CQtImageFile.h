#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

// PNG and JPEG files through Qt's image reader and writer (no application
// object needed). The colour profile travels as Qt's colour space, so only
// profiles Qt understands (RGB ones) are kept.
class CQtImageFile
{
public:
    static bool Read(const std::string& path, CImageFiles::Format format, CHostDocument& document, std::string& error);
    static bool Write(const CHostDocument& document, const std::string& path, CImageFiles::Format format,
                      std::string& error);
};
