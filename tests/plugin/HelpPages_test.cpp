// The manual beside the built module: every page that the windows open is
// there and reads as a titled page in the toolkit's rich-text engine (the
// help viewer's), and no link of any shipped page leads nowhere or outside.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The pages the main window, the processing window and the custom-preset
// chooser open by name, and the contents page.
const QStringList kOpenedPages = {
    "index.htm",          "welcome.htm",          "adjustments.htm",
    "illumination.htm",   "advancedenhancementoptions.htm",
    "finaltouch.htm",     "allfilterfunctions.htm", "presetandcustomfilters.htm"};

QDir manualDir()
{
    return QDir(QFileInfo(QString::fromUtf8(SEMARO_MODULE_PATH)).absolutePath() + "/Help/SemaroManual");
}

struct ParsedPage
{
    QString title;
    QString text;
    QStringList links;
    QSet<QString> anchors;
    int images = 0;
};

ParsedPage parse(const QString& fileName)
{
    QFile file(manualDir().filePath(fileName));
    ParsedPage page;
    if (!file.open(QIODevice::ReadOnly))
        return page;
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(file.readAll()));
    page.title = doc.metaInformation(QTextDocument::DocumentTitle);
    page.text = doc.toPlainText().simplified();
    // Blocks in document order include those inside table cells.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                ++page.images;
            if (!format.isAnchor())
                continue;
            if (!format.anchorHref().isEmpty())
                page.links << format.anchorHref();
            for (const QString& name : format.anchorNames())
                page.anchors << name;
        }
    }
    return page;
}

TEST(HelpPages, EveryOpenedPageIsShippedAsATitledPage)
{
    for (const QString& name : kOpenedPages) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFileInfo::exists(manualDir().filePath(name))) << manualDir().path().toStdString();
        const ParsedPage page = parse(name);
        EXPECT_FALSE(page.title.trimmed().isEmpty());
        // A page whose markup swallowed its body (an unclosed comment or tag) shows nothing.
        EXPECT_GT(page.text.size(), 200);
    }
}

TEST(HelpPages, EveryLinkLeadsToAShippedPageAndAnchor)
{
    const QStringList shipped = manualDir().entryList({"*.htm"}, QDir::Files);
    ASSERT_TRUE(shipped.contains("index.htm")) << manualDir().path().toStdString();

    QHash<QString, ParsedPage> pages;
    for (const QString& name : shipped)
        pages.insert(name, parse(name));

    QStringList faults;
    for (const QString& name : shipped) {
        const ParsedPage& page = pages[name];
        if (page.images > 0)
            faults << name + ": refers to an image";
        for (const QString& href : page.links) {
            const QUrl url(href);
            if (!url.scheme().isEmpty() || !url.host().isEmpty() || url.path().startsWith('/')) {
                faults << name + ": leaves the manual: " + href;
                continue;
            }
            const QString target = url.path().isEmpty() ? name : url.path();
            if (!pages.contains(target))
                faults << name + ": no such page: " + href;
            else if (url.hasFragment() && !pages[target].anchors.contains(url.fragment()))
                faults << name + ": no such anchor: " + href;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    // Every page can be reached from the contents page.
    QSet<QString> reached{"index.htm"};
    QStringList pending{"index.htm"};
    while (!pending.isEmpty()) {
        for (const QString& href : pages[pending.takeFirst()].links) {
            const QString target = QUrl(href).path();
            if (pages.contains(target) && !reached.contains(target)) {
                reached.insert(target);
                pending << target;
            }
        }
    }
    for (const QString& name : shipped)
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " cannot be reached from index.htm";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The rich-text engine lays pages out with the fonts of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
