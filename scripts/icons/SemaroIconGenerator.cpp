// Draws the icon set of the windows and writes it as PNG files with the
// resource file that names them by the paths the windows use:
//   semaro-icons OUTPUT_FOLDER [--sheet CONTACT_SHEET.png]
// scripts/make-icons.sh regenerates gui/resources/ with it.
#include "ContactSheet.h"
#include "IconImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Returns 1 so that main can report and leave in a single statement. Nothing is rolled back:
// images written before the failure stay in the output folder.
int fail(const QString& message)
{
    std::fprintf(stderr, "semaro-icons: %s\n", qPrintable(message));
    return 1;
}

QString resourceFile()
{
    // One entry per alias, not per image: an icon with three aliases gives three lines that name
    // the same file, and one without aliases gives none.
    std::vector<std::pair<QString, QString>> entries;
    for (const IconImage& icon : iconImages())
        for (const QString& alias : icon.aliases)
            entries.emplace_back(alias, icon.file);
    // Sorts by alias, then by file, so the text doesn't depend on the order of iconImages() and
    // reordering the contact sheet leaves the resource file unchanged.
    std::sort(entries.begin(), entries.end());
    QString text;
    QTextStream out(&text);
    out << "<!DOCTYPE RCC>\n"
        << "<!-- Written by scripts/make-icons.sh from scripts/icons/: edit the generator, not this file. -->\n"
        << "<RCC version=\"1.0\">\n"
        << "<qresource prefix=\"/\">\n";
    for (const auto& [alias, file] : entries)
        out << "    <file alias=\"" << alias.toHtmlEscaped() << "\">" << file.toHtmlEscaped() << "</file>\n";
    out << "</qresource>\n"
        << "</RCC>\n";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QString outDir, sheetPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A "--sheet" without a path after it falls through to the usage error, because the next
        // branch refuses a leading dash. A second folder ends there too.
        if (arg == "--sheet" && i + 1 < argc)
            sheetPath = QString::fromLocal8Bit(argv[++i]);
        else if (outDir.isEmpty() && !arg.startsWith('-'))
            outDir = arg;
        else
            return fail("usage: semaro-icons OUTPUT_FOLDER [--sheet CONTACT_SHEET.png]");
    }
    if (outDir.isEmpty())
        return fail("usage: semaro-icons OUTPUT_FOLDER [--sheet CONTACT_SHEET.png]");

    const QDir dir(outDir);
    std::vector<QImage> images;
    for (const IconImage& icon : iconImages()) {
        const QImage image = icon.make();
        const QString path = dir.filePath(icon.file);
        // The icon's file may include subfolders; mkpath creates them and also succeeds when they
        // exist already.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return fail("cannot create the folder of " + path);
        if (!image.save(path, "PNG"))
            return fail("cannot write " + path);
        images.push_back(image);
    }

    QFile qrc(dir.filePath("Semaro.qrc"));
    // Written after the images, so a failed image leaves an earlier Semaro.qrc as it was.
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate) || qrc.write(resourceFile().toUtf8()) < 0)
        return fail("cannot write " + qrc.fileName());
    qrc.close();

    if (!sheetPath.isEmpty() && !makeContactSheet(images).save(sheetPath, "PNG"))
        return fail("cannot write " + sheetPath);
    return 0;
}
