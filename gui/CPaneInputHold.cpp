#include "gui/CPaneInputHold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Keys that edit or move within a control; the rest belong to the window.
bool editsAControl(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return true;
    }
}

} // namespace

CPaneInputHold::CPaneInputHold(QWidget* window)
    : QObject(window)
    , mWindow(window)
{
}

CPaneInputHold::~CPaneInputHold() = default;

void CPaneInputHold::hold(QWidget* pane)
{
    if (mHolding || !pane)
        return;
    QWidget* focus = mWindow->focusWidget();
    if (!focus || !pane->isAncestorOf(focus))
        return;
    mHolding = true;
    mFocus = focus;
    mKeys.clear();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        mCursor = edit->cursorPosition();
        mSelectionStart = edit->selectionStart();
        mSelectionLength = static_cast<int>(edit->selectedText().size());
    } else {
        mCursor = mSelectionStart = -1;
        mSelectionLength = 0;
    }
    // The window itself takes the keys meanwhile.
    mWindow->setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(this);
}

void CPaneInputHold::release()
{
    if (!mHolding)
        return;
    mHolding = false;
    qApp->removeEventFilter(this);
    QWidget* focus = mFocus.data();
    // A control the user chose meanwhile keeps the focus.
    QWidget* now = mWindow->focusWidget();
    if (!focus || !focus->isEnabled() || !focus->isVisible() || (now && now != mWindow)) {
        mKeys.clear();
        return;
    }
    focus->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        const int length = static_cast<int>(edit->text().size());
        if (mSelectionStart >= 0 && mSelectionLength > 0 && mSelectionStart + mSelectionLength <= length) {
            // The cursor at the end where it was.
            if (mCursor == mSelectionStart)
                edit->setSelection(mSelectionStart + mSelectionLength, -mSelectionLength);
            else
                edit->setSelection(mSelectionStart, mSelectionLength);
        } else if (mCursor >= 0) {
            edit->setCursorPosition(std::min(mCursor, length));
        }
    }
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(mKeys);
    mKeys.clear();
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        if (!mFocus)
            break;
        QCoreApplication::sendEvent(mFocus.data(), key.get());
    }
}

bool CPaneInputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!mHolding || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    // Only keys that come to the parked focus: a control the user chose
    // during the run takes its own.
    if (watched != mWindow)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!editsAControl(*key))
        return false;
    if (event->type() == QEvent::KeyPress) {
        mKeys.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                    key->isAutoRepeat(), key->count()));
        Q_EMIT keyHeld();
    }
    // Releases of held keys go nowhere either.
    return true;
}
