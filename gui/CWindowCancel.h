#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

// The host's request to stop while windows are open (a terminal host's
// Ctrl-C): every window of the module then ends as its Cancel or Escape
// ends it, and so does every window opened after it, so that nothing waits
// for a user who has gone. The host hands over a descriptor that turns
// readable at the request; the module only watches it, never reads it.
class CWindowCancel : public QObject
{
    Q_OBJECT
public:
    // -1: the host asks nothing (the default).
    static void setDescriptor(int descriptor);
    static int descriptor();

    // Watches the descriptor while it lives; inert without one or without
    // a widget application.
    CWindowCancel();
    ~CWindowCancel() override;
    CWindowCancel(const CWindowCancel&) = delete;
    CWindowCancel& operator=(const CWindowCancel&) = delete;

    bool cancelled() const { return mCancelled; }

public Q_SLOTS:
    // What the request does: ends the windows open now, then each one that
    // opens while this object lives.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void endWindow(QWidget* window);
    void endOpenWindows();

    QSocketNotifier* mNotifier = nullptr;
    bool mCancelled = false;
};
