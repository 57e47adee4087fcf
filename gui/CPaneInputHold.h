#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;

// Keeps what the user is typing into a pane while a run has the pane
// disabled. Before the pane is disabled, the control that has the focus is
// remembered with its cursor and selection, and the focus is parked on the
// window, so that disabling moves it to no other control (where a Space
// would switch something). While held, the editing keys meant for that
// control wait; when the pane is enabled again, the focus goes back with
// its cursor and selection, and the keys are delivered in order. Return,
// Enter, Escape, Tab and keys with Ctrl, Alt or Meta still reach the window;
// a control the user clicks into during the run keeps the focus and its keys.
class CPaneInputHold : public QObject
{
    Q_OBJECT

public:
    explicit CPaneInputHold(QWidget* window);
    ~CPaneInputHold() override;

    // Before the pane is disabled.
    void hold(QWidget* pane);
    // After the pane is enabled again; nothing when nothing was held.
    void release();

    bool isHolding() const { return mHolding; }
    int heldKeys() const { return static_cast<int>(mKeys.size()); }

Q_SIGNALS:
    // A key was held for the pane's control: a change is on its way.
    void keyHeld();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mWindow;
    bool mHolding = false;
    QPointer<QWidget> mFocus;
    int mCursor = -1;
    int mSelectionStart = -1;
    int mSelectionLength = 0;
    std::vector<std::unique_ptr<QKeyEvent>> mKeys;
};
