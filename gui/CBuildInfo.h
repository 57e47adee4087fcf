#pragma once

#include <QString>

// The version the windows show and the build they name.
class CBuildInfo
{
public:
    static constexpr double kVersion = 2.0;

    // "2.00", as the about dialog's title has it.
    static QString versionText();
    // "2.00, built <date>": which build a user is running.
    static QString buildText();
};
