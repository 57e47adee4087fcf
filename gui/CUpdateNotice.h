#pragma once

#include <QString>

class QVariant;

// The main window's link to a newer version. The value under the root key
// "UpdateAvailable" is written by another program (or by hand): only a
// short version token is taken, and it reaches the link percent-encoded and
// the label's rich text escaped.
class CUpdateNotice
{
public:
    static const char kSettingsKey[];
    static const char kUpdatePage[];
    static constexpr int kMaxTokenLength = 32;

    // Letters, digits, '.', '_' and '-', 1 to kMaxTokenLength of them.
    static bool isToken(const QString& value);
    // The update page for the version token.
    static QString linkFor(const QString& token);
    // The label's rich text for the stored value, or an empty text when the
    // label is to stay hidden (no value, or a value that is no token).
    static QString labelText(const QVariant& stored);
};
