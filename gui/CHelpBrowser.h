#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <functional>

class QWidget;

// The manual's viewer: one window in the process that shows the pages of
// Help/SemaroManual beside the module; links between the pages work.
//
// Every window opens help through openHelpPage, which is a seam: tests (and
// a host with a viewer of its own) replace what it does with setPageOpener.
class CHelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    // page: a file name of the manual ("finaltouch.htm"); from: the window
    // that asks, or null.
    using PageOpener = std::function<void(const QString& page, QWidget* from)>;

    // Opens the page through the current opener.
    static void openHelpPage(const QString& page, QWidget* from = nullptr);
    // Replaces the opener; an empty one restores the default, showPage.
    static void setPageOpener(PageOpener opener);

    // The default opener: the page of the manual folder in the viewer. A
    // missing folder or page shows only the debug warning "Warning" /
    // "Help file missing:" followed by the path.
    // The viewer becomes a window of its own on top of the asking window, so
    // that the asker's modal loop does not block it; it closes with the
    // asker.
    static void showPage(const QString& page, QWidget* from = nullptr);

    // Help/SemaroManual in the folder of the module that holds this code,
    // unless setHelpFolder chose another one.
    static QString helpFolder();
    // Empty: back to the module's folder.
    static void setHelpFolder(const QString& folder);

    // The viewer while it exists (after the first page), else null.
    static CHelpBrowser* viewer();

    static const char* const kWindowTitle;

private:
    explicit CHelpBrowser(QWidget* parent);

    static QPointer<CHelpBrowser> sViewer;
};
