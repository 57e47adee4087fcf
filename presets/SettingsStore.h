#pragma once

// The settings store as the program uses it: the default QSettings (the
// organisation and application names select the file), every key of the
// user interface under the version prefix, and checked reading of what a
// user or another program may have written there.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SettingsStore {

constexpr int kVersion = 2000;

// "2000", never locale-grouped ("2.000" under a German locale).
inline QString Prefix()
{
    return QString::number(kVersion);
}

// Where window states and switches live: "2000/GUI/".
inline QString GuiGroup()
{
    return Prefix() + QStringLiteral("/GUI/");
}

// The file the presets and the batch switches are read from and written
// to; empty: the default settings store. The command-line tool names one.
inline QString& FileOverride()
{
    static QString path;
    return path;
}

// The settings store of the presets and the batch switches.
inline std::unique_ptr<QSettings> Open()
{
    const QString& path = FileOverride();
    return path.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// A stored number: a finite number held to lo..hi. False for a missing
// value, text that is no number, and "nan" or "inf".
inline bool ReadNumber(const QVariant& stored, double lo, double hi, double& out)
{
    if (!stored.isValid())
        return false;
    bool ok = false;
    const double v = stored.typeId() == QMetaType::QString ? stored.toString().toDouble(&ok) : stored.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = std::clamp(v, lo, hi);
    return true;
}

// A stored switch: true/false (as the INI file holds them) or 1/0. Any
// other text is no switch (QVariant would read "abc" as true).
inline bool ReadBool(const QVariant& stored, bool& out)
{
    if (!stored.isValid())
        return false;
    if (stored.typeId() == QMetaType::Bool) {
        out = stored.toBool();
        return true;
    }
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

} // namespace SettingsStore
