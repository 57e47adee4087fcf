// The host's request to stop ends every window as Cancel or Escape would,
// the ones open now from the innermost out and every one opened after it.
#include "gui/CWindowCancel.h"

#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(CWindowCancel, EndsTheOpenWindowsAndEveryOneOpenedAfter)
{
    CWindowCancel cancel;
    QDialog progress; // a replay's window: shown, no modal loop
    progress.show();
    QDialog outer;
    int question = -1;
    int later = -1;
    QTimer::singleShot(0, &outer, [&] {
        QMessageBox box(QMessageBox::Question, "Deleting Preset", "Are you sure?",
                        QMessageBox::Yes | QMessageBox::No, &outer);
        QTimer::singleShot(0, &box, [&] { cancel.cancel(); });
        question = box.exec();
        // A window opened once the request came ends at once too.
        QDialog next(&outer);
        later = next.exec();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_TRUE(cancel.cancelled());
    EXPECT_EQ(question, QMessageBox::No);
    EXPECT_EQ(later, QDialog::Rejected);
    EXPECT_FALSE(progress.isVisible());
}

TEST(CWindowCancel, TheHostsDescriptorTriggersIt)
{
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    CWindowCancel::setDescriptor(wake[0]);
    {
        CWindowCancel cancel;
        QDialog window;
        QTimer::singleShot(0, &window, [&] { ASSERT_EQ(write(wake[1], "x", 1), 1); });
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        EXPECT_TRUE(cancel.cancelled());
    }
    CWindowCancel::setDescriptor(-1);
    // Not read: the byte is still there for the host.
    char byte = 0;
    EXPECT_EQ(read(wake[0], &byte, 1), 1);
    close(wake[0]);
    close(wake[1]);
}

} // namespace
