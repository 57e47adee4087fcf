/*
 * Routes each request for a manual page to a replaceable opener, or to a single reusable viewer
 * window when none is set. The opener, the folder override and the viewer pointer are shared by
 * the whole process. The viewer is created on the first page found and later moved to whichever
 * window asks.
 */
#include "gui/CHelpBrowser.h"

#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

const char kManualFolder[] = "Help/SemaroManual";
constexpr int kViewerWidth = 640;
constexpr int kViewerHeight = 520;

CHelpBrowser::PageOpener& opener()
{
    static CHelpBrowser::PageOpener current;
    return current;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

// An address inside this library: the manual lies beside the module that
// holds it, whatever program loaded the module.
void moduleAnchor()
{
}

} // namespace

const char* const CHelpBrowser::kWindowTitle = "Semaro Manual";
QPointer<CHelpBrowser> CHelpBrowser::sViewer;

CHelpBrowser::CHelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setWindowFlags(Qt::Window);
    // Closing deletes the viewer; sViewer then turns null by itself, and the next showPage creates
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setOpenExternalLinks(true);
    resize(kViewerWidth, kViewerHeight);
    connect(this, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = documentTitle();
        setWindowTitle(title.isEmpty() ? QString::fromLatin1(kWindowTitle) : title);
    });
}

void CHelpBrowser::openHelpPage(const QString& page, QWidget* from)
{
    // A copy: the opener may replace itself.
    const PageOpener current = opener();
    if (current)
        current(page, from);
    else
        showPage(page, from);
}

void CHelpBrowser::setPageOpener(PageOpener newOpener)
{
    opener() = std::move(newOpener);
}

QString CHelpBrowser::helpFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // A module at /opt/app/lib.so gives /opt/app/Help/SemaroManual; when no module path is found,
    // the current directory is the base.
    const QString module =
        QString::fromStdString(ModulePathOf(reinterpret_cast<const void*>(&moduleAnchor)));
    const QString base = module.isEmpty() ? QDir::currentPath() : QFileInfo(module).absolutePath();
    return QDir(base).filePath(QString::fromLatin1(kManualFolder));
}

void CHelpBrowser::setHelpFolder(const QString& folder)
{
    folderOverride() = folder;
}

CHelpBrowser* CHelpBrowser::viewer()
{
    return sViewer.data();
}

void CHelpBrowser::showPage(const QString& page, QWidget* from)
{
    const QString folder = helpFolder();
    const QString path = QDir(folder).filePath(page);
    // Checked before the viewer is touched, so a missing page leaves an open viewer on its present
    // page.
    if (!QFileInfo(folder).isDir() || !QFileInfo(path).isFile()) {
        Log(2, "Help file missing: %s", qPrintable(path));
        ShowDebugWarning("Warning", ("Help file missing:" + path).toStdString());
        return;
    }
    QWidget* owner = from ? from->window() : nullptr;
    if (!sViewer)
        sViewer = new CHelpBrowser(owner);
    else if (sViewer->parentWidget() != owner) {
        // A window of the asker's, or the asker's modal loop would block it.
        const QRect geometry = sViewer->geometry();
        // setParent hides the window and may move it, hence the saved geometry and the show()
        // below.
        sViewer->setParent(owner, Qt::Window);
        sViewer->setGeometry(geometry);
    }
    // The path is made absolute because the folder may be relative, and a relative URL would be
    // resolved against the page already shown.
    sViewer->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    sViewer->show();
    sViewer->raise();
    sViewer->activateWindow();
}
