#pragma once

#include <QApplication>

// The plug-in's application object. Delivering an event never lets an
// exception escape into the host's event loop.
class SemaroQApplication : public QApplication
{
public:
    SemaroQApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
