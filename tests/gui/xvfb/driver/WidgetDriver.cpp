// A test library preloaded into semaro-host (LD_PRELOAD) that works the
// module's real windows as a user would, by the object names of their
// widgets, and writes down what it saw. Never part of the product.
//
// SEMARO_DRIVER_SCRIPT holds one step per line; each waits until it can act
// (its widget visible and enabled, its window the one taking input), acts
// once, then the next step waits:
//   click WINDOW/BUTTON        press the button (WINDOW: the window's object name)
//   choose WINDOW/COMBO TEXT   select the combo box entry whose text is TEXT
//   menu TEXT                  choose the entry TEXT of the open pop-up menu
//   key WINDOW KEY             press KEY (Escape, Return, Space) in the window
//   box BUTTON                 answer the message box on top (ok, yes, no)
//   type WINDOW/BLOCK TEXT     type TEXT into the slider block's value box, then Return
//   dclick WINDOW/BLOCK        double-click the slider block's label (switches it)
//   input TEXT                 type TEXT into the text input dialog on top, then Return
// SEMARO_DRIVER_LOG names a file that gets one line per window shown
// ("shown NAME: TITLE"), per message box ("box TITLE: TEXT [rich|plain]
// parent=NAME") and per step done ("done STEP").
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

namespace {

class CWidgetDriver : public QObject
{
public:
    CWidgetDriver(const QStringList& steps, const QString& logPath)
        : QObject(qApp)
        , mSteps(steps)
        , mLog(logPath)
    {
        mLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
        qApp->installEventFilter(this);
        // A steady look at the windows, and one at once whenever something
        // is shown (a Stop button appears just before its run starts).
        connect(&mTimer, &QTimer::timeout, this, &CWidgetDriver::tryStep);
        mTimer.start(20);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                noteWindow(widget);
            if (!mTryQueued) {
                mTryQueued = true;
                QTimer::singleShot(0, this, [this] {
                    mTryQueued = false;
                    tryStep();
                });
            }
        }
        return false;
    }

private:
    void write(const QString& line)
    {
        QString flat = line;
        flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        mLog.write((flat + QLatin1Char('\n')).toUtf8());
    }

    void noteWindow(QWidget* window)
    {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            const bool rich = box->textFormat() == Qt::RichText
                              || (box->textFormat() == Qt::AutoText && Qt::mightBeRichText(box->text()));
            const QWidget* parent = box->parentWidget();
            write(QStringLiteral("box %1: %2 [%3] parent=%4")
                      .arg(box->windowTitle(), box->text(), rich ? QStringLiteral("rich") : QStringLiteral("plain"),
                           parent ? parent->window()->objectName() : QStringLiteral("none")));
            return;
        }
        if (!window->objectName().isEmpty() && !qobject_cast<QMenu*>(window))
            write(QStringLiteral("shown %1: %2").arg(window->objectName(), window->windowTitle()));
    }

    // No modal window blocks it: it is the modal window on top, or a window
    // of its own.
    static bool takesInput(const QWidget* window)
    {
        const QWidget* modal = QApplication::activeModalWidget();
        for (const QWidget* w = window; modal && w; w = w->parentWidget())
            if (w == modal)
                return true;
        return !modal;
    }

    // The visible window of that object name that takes input now.
    static QWidget* activeWindowNamed(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible() && w->isEnabled() && takesInput(w))
                return w;
        return nullptr;
    }

    template <class T>
    static T* widgetAt(const QString& path)
    {
        const int slash = path.indexOf(QLatin1Char('/'));
        QWidget* window = activeWindowNamed(path.left(slash));
        if (!window)
            return nullptr;
        T* widget = window->findChild<T*>(path.mid(slash + 1));
        return widget && widget->isVisible() && widget->isEnabled() ? widget : nullptr;
    }

    // True when the step acted.
    bool act(const QString& step)
    {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString target = step.section(QLatin1Char(' '), 1, 1);
        const QString rest = step.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("click")) {
            auto* button = widgetAt<QAbstractButton>(target);
            if (!button)
                return false;
            done(step);
            button->click();
            return true;
        }
        if (verb == QLatin1String("choose")) {
            auto* combo = widgetAt<QComboBox>(target);
            const int index = combo ? combo->findText(rest, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
            if (index < 0)
                return false;
            done(step);
            combo->setCurrentIndex(index);
            return true;
        }
        if (verb == QLatin1String("menu")) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return false;
            const QString text = step.section(QLatin1Char(' '), 1);
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || action->iconText() != text)
                    continue;
                done(step);
                // As a user does: the entry highlighted, then Return.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return true;
            }
            return false;
        }
        if (verb == QLatin1String("key")) {
            QWidget* window = activeWindowNamed(target);
            if (!window)
                return false;
            const Qt::Key key = rest == QLatin1String("Escape") ? Qt::Key_Escape
                                : rest == QLatin1String("Return") ? Qt::Key_Return
                                                                  : Qt::Key_Space;
            QWidget* receiver = window->focusWidget() ? window->focusWidget() : window;
            done(step);
            QTest::keyClick(receiver, key);
            return true;
        }
        if (verb == QLatin1String("box")) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return false;
            const QMessageBox::StandardButton which = target == QLatin1String("yes") ? QMessageBox::Yes
                                                      : target == QLatin1String("no") ? QMessageBox::No
                                                                                      : QMessageBox::Ok;
            QAbstractButton* button = box->button(which);
            if (!button)
                return false;
            done(step);
            mAnswered = box;
            button->click();
            return false;
        }
        if (verb == QLatin1String("type")) {
            auto* block = widgetAt<QWidget>(target);
            auto* edit = block ? block->findChild<QLineEdit*>() : nullptr;
            if (!edit || !edit->isVisible() || !edit->isEnabled())
                return false;
            done(step);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            QTest::keyClicks(edit, rest);
            QTest::keyClick(edit, Qt::Key_Return);
            return true;
        }
        if (verb == QLatin1String("dclick")) {
            auto* block = widgetAt<QWidget>(target);
            QWidget* label = block ? block->findChild<QLabel*>() : nullptr;
            if (!label || !label->isVisible())
                return false;
            done(step);
            QTest::mouseDClick(label, Qt::LeftButton);
            return true;
        }
        if (verb == QLatin1String("input")) {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            auto* edit = dialog && dialog->isVisible() ? dialog->findChild<QLineEdit*>() : nullptr;
            if (!edit)
                return false;
            done(step);
            edit->selectAll();
            QTest::keyClicks(edit, step.section(QLatin1Char(' '), 1));
            QTest::keyClick(edit, Qt::Key_Return);
            return true;
        }
        write(QStringLiteral("unknown step ") + step);
        ++mNext;
        return false;
    }

    void done(const QString& step)
    {
        ++mNext;
        write(QStringLiteral("done ") + step);
    }

    void tryStep()
    {
        // The code that asked goes on with the answer before the next step,
        // as it would for a user: the next step waits until the box is gone.
        if (mAnswered)
            return;
        // A step's action may run a window's own loop, inside which this is
        // called again and goes on with the next steps: a step counts as
        // done before it acts, so each acts once, in order.
        while (mNext < mSteps.size())
            if (!act(mSteps[mNext]))
                return;
    }

    QStringList mSteps;
    int mNext = 0;
    bool mTryQueued = false;
    QPointer<QMessageBox> mAnswered;
    QFile mLog;
    QTimer mTimer;
};

void startDriver()
{
    const QStringList steps =
        qEnvironmentVariable("SEMARO_DRIVER_SCRIPT").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The module makes a widget application; a host's own core application
    // has no windows to drive.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        new CWidgetDriver(steps, qEnvironmentVariable("SEMARO_DRIVER_LOG"));
}

} // namespace

// Runs when the module constructs its application object.
Q_COREAPP_STARTUP_FUNCTION(startDriver)
