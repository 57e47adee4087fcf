// What a pane disabled for a run does with the keys meant for it: editing
// keys wait and then apply in order at the cursor; the window's own keys
// pass; a control the user chose meanwhile keeps the focus.
#include "gui/CPaneInputHold.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window that notes the keys that reach it.
class CWindow : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

struct SWindow
{
    SWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        pane = new QWidget(&window);
        edit = new QLineEdit(QStringLiteral("12"), pane);
        (new QVBoxLayout(pane))->addWidget(edit);
        outside = new QLineEdit(&window);
        layout->addWidget(pane);
        layout->addWidget(outside);
        window.show();
        window.activateWindow();
    }
    CWindow window;
    QWidget* pane;
    QLineEdit* edit;
    QLineEdit* outside;
};

} // namespace

TEST(CPaneInputHold, KeysForTheDisabledPaneWaitThenApplyAtTheCursorInOrder)
{
    SWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    w.edit->setCursorPosition(1);
    CPaneInputHold hold(&w.window);
    QSignalSpy held(&hold, &CPaneInputHold::keyHeld);

    hold.hold(w.pane);
    w.pane->setEnabled(false);
    EXPECT_TRUE(hold.isHolding());
    EXPECT_EQ(QApplication::focusWidget(), &w.window) << "parked, not on another control";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
    // The window's own keys go on to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(held.count(), 3);
    EXPECT_EQ(w.window.keys, (QList<int>{Qt::Key_Return, Qt::Key_Control, Qt::Key_Plus}));
    EXPECT_EQ(w.edit->text(), QStringLiteral("12"));

    w.pane->setEnabled(true);
    hold.release();
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(QApplication::focusWidget(), w.edit);
    EXPECT_EQ(w.edit->text(), QStringLiteral("1920"));
    EXPECT_EQ(w.edit->cursorPosition(), 4);
}

TEST(CPaneInputHold, AControlChosenDuringTheRunKeepsTheFocusAndItsKeys)
{
    SWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    CPaneInputHold hold(&w.window);
    hold.hold(w.pane);
    w.pane->setEnabled(false);
    w.outside->setFocus();
    QTest::keyClick(w.outside, Qt::Key_7);
    w.pane->setEnabled(true);
    hold.release();
    EXPECT_EQ(QApplication::focusWidget(), w.outside);
    EXPECT_EQ(w.outside->text(), QStringLiteral("7"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("12"));
}

TEST(CPaneInputHold, FocusOutsideThePaneIsLeftAlone)
{
    SWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.outside->setFocus();
    CPaneInputHold hold(&w.window);
    hold.hold(w.pane);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(QApplication::focusWidget(), w.outside);
}
