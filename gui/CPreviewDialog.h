#pragma once

#include <QDialog>

class QCloseEvent;

// What the preview windows share: a normal window with a title bar but no
// close button, which neither the window system nor Escape can close; only
// the processing window that owns it hides and destroys it.
class CPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // A window of its own even as the processing window's child, so that the
    // processing window's modal loop does not block it.
    static constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                    | Qt::WindowMinimizeButtonHint
                                                    | Qt::WindowMaximizeButtonHint;

    explicit CPreviewDialog(QWidget* parent = nullptr);

public Q_SLOTS:
    // Escape ends a dialog through reject: a preview is not ended that way.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
