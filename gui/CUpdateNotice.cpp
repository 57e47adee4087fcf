/*
 * Turns a stored value into a rich-text link or into an empty text. labelText checks the type,
 * then the characters through isToken, and only then has linkFor build the address.
 */
#include "gui/CUpdateNotice.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVariant>

const char CUpdateNotice::kSettingsKey[] = "UpdateAvailable";
// The maker's site is a placeholder, on a name reserved for examples.
const char CUpdateNotice::kUpdatePage[] = "https://norvane.example/semaro/update?version=";

bool CUpdateNotice::isToken(const QString& value)
{
    if (value.isEmpty() || value.size() > kMaxTokenLength)
        return false;
    for (const QChar c : value) {
        // Plain ASCII ranges, because QChar::isLetter would also accept accented and non-Latin
        // letters.
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                             || c == u'.' || c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

QString CUpdateNotice::linkFor(const QString& token)
{
    return QString::fromLatin1(kUpdatePage) + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

// A missing setting arrives as an invalid QVariant, which matches neither type and so gives an
// empty text.
QString CUpdateNotice::labelText(const QVariant& stored)
{
    // A list or a number written by hand is no version token either.
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return QString();
    const QString value = stored.toString();
    if (!isToken(value))
        return QString();
    const QString caption = QCoreApplication::translate("CDlgMain", "Update Available");
    // One arg call fills both places, so a percent sign in the link is not taken for a place
    // marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(linkFor(value).toHtmlEscaped(), caption.toHtmlEscaped());
}
