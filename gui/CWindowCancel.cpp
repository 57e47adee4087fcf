#include "gui/CWindowCancel.h"

#include "Utility/Log.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<int> gDescriptor{-1};

// Enough for any stack of modal windows and menus; a window that refuses
// to end must not hold the loop.
constexpr int kMaxWindows = 64;

} // namespace

void CWindowCancel::setDescriptor(int descriptor)
{
    gDescriptor = descriptor;
}

int CWindowCancel::descriptor()
{
    return gDescriptor;
}

CWindowCancel::CWindowCancel()
{
    const int fd = gDescriptor;
    if (fd < 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] {
        // Level-triggered: the descriptor stays readable, one request is enough.
        mNotifier->setEnabled(false);
        cancel();
    });
}

CWindowCancel::~CWindowCancel()
{
    if (mCancelled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void CWindowCancel::cancel()
{
    if (mCancelled)
        return;
    mCancelled = true;
    Log(3, "The host asked to stop: the windows end as cancelled.");
    QCoreApplication::instance()->installEventFilter(this);
    endOpenWindows();
}

// Closing is what the window system's close button does: each window ends
// as with Cancel or Escape (the main window stores its state, the
// processing window stops its run, a question counts as No).
void CWindowCancel::endWindow(QWidget* window)
{
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        menu->close();
        return;
    }
    window->close();
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
        dialog->reject();
}

void CWindowCancel::endOpenWindows()
{
    // Innermost first: a menu, then the modal windows from the top down.
    for (int i = 0; i < kMaxWindows; ++i) {
        QWidget* top = QApplication::activePopupWidget();
        if (!top)
            top = QApplication::activeModalWidget();
        if (!top || !top->isVisible())
            break;
        endWindow(top);
        if (top->isVisible())
            break;
    }
    // Windows without a modal loop (a replay's progress window). A window
    // whose parent window is open ends with it (the previews).
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QDialog*>(window) || !window->isVisible())
            continue;
        QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (parent && parent->isVisible())
            continue;
        endWindow(window);
    }
}

bool CWindowCancel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && (qobject_cast<QDialog*>(widget) || qobject_cast<QMenu*>(widget))) {
            // Once its modal loop runs, so that the loop ends.
            QPointer<QWidget> window(widget);
            QTimer::singleShot(0, this, [window] {
                if (window && window->isVisible())
                    endWindow(window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
