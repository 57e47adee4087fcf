// The compiled-in icon set: every image the windows name, the colour
// picker's palette, and the committed images against their generator.
#include "IconResourcePaths.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

QImage loadArgb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

bool hasVisiblePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Resource path (":/" and the alias) to file, from a resource file.
std::map<QString, QString> resourceEntries(const QString& qrcPath)
{
    std::map<QString, QString> entries;
    QFile file(qrcPath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value("alias").toString();
            entries[":/" + alias] = xml.readElementText();
        }
    }
    return entries;
}

} // namespace

TEST(Resources, EveryImageTheWindowsNameLoadsAtItsSize)
{
    for (const IconResource& r : kIconResources) {
        SCOPED_TRACE(r.path);
        const QImage image = loadArgb(r.path);
        EXPECT_EQ(image.size(), QSize(r.width, r.height));
        EXPECT_TRUE(hasVisiblePixel(image));
    }
}

// The picker takes the pixel under the pointer as the colour, so the exact
// colours must be pixels of the palette.
TEST(Resources, PaletteHoldsBlackWhiteGreysAndThePureHuesWithTheirShades)
{
    const QImage palette = loadArgb(":/Advanced UI/Misc_ColorPicker.png");
    ASSERT_FALSE(palette.isNull());
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    std::map<QRgb, QPoint> where;
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x) {
            const QRgb c = palette.pixel(x, y);
            ASSERT_EQ(qAlpha(c), 255) << x << "," << y;
            where.emplace(c, QPoint(x, y));
        }
    EXPECT_EQ(where.count(white), 1u);
    EXPECT_EQ(where.count(black), 1u);
    // Each pure hue lies in a column running from white above it to black
    // below it.
    for (QRgb hue : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255),
                     qRgb(255, 0, 255)}) {
        SCOPED_TRACE(QString::number(hue, 16).toStdString());
        const auto found = where.find(hue);
        ASSERT_NE(found, where.end());
        const int x = found->second.x(), y = found->second.y();
        EXPECT_EQ(palette.pixel(x, 0), white);
        bool blackBelow = false;
        for (int below = y + 1; below < palette.height(); ++below)
            blackBelow = blackBelow || palette.pixel(x, below) == black;
        EXPECT_TRUE(blackBelow);
    }
    // A row of greys rising from black to white.
    bool greyRow = false;
    for (int y = 0; y < palette.height() && !greyRow; ++y) {
        bool grey = true;
        std::set<int> levels;
        for (int x = 0; x < palette.width() && grey; ++x) {
            const QRgb c = palette.pixel(x, y);
            grey = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && (x == 0 || qRed(c) >= qRed(palette.pixel(x - 1, y)));
            levels.insert(qRed(c));
        }
        greyRow = grey && *levels.begin() == 0 && *levels.rbegin() == 255 && levels.size() >= 64;
    }
    EXPECT_TRUE(greyRow);
}

// The images are made by scripts/make-icons.sh; an image edited by hand, or
// a generator changed without regenerating, fails here.
TEST(Resources, CommittedImagesAreWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess generator;
    generator.start(SEMARO_ICON_GENERATOR, {out.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const std::map<QString, QString> entries = resourceEntries(out.filePath("Semaro.qrc"));
    ASSERT_FALSE(entries.empty());
    std::set<QString> generated;
    for (const auto& [path, file] : entries) {
        SCOPED_TRACE(path.toStdString());
        generated.insert(path);
        const QImage drawn = loadArgb(out.filePath(file));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_TRUE(loadArgb(path) == drawn) << "regenerate with scripts/make-icons.sh";
    }
    // Nothing compiled in that the generator no longer draws.
    std::set<QString> compiled;
    QDirIterator it(":/", QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".png") && !path.startsWith(":/qt-project.org"))
            compiled.insert(path);
    }
    EXPECT_EQ(compiled, generated);
}
