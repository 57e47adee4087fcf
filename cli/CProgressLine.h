#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

// One line on a terminal that follows a run: the step's name and number and
// the percentage of its rows, rewritten in place.
class CProgressLine : public QObject
{
    Q_OBJECT

public:
    explicit CProgressLine(FILE* terminal, QObject* parent = nullptr);
    ~CProgressLine() override;

public Q_SLOTS:
    void setStep(int step, int total, const QString& name);
    void setPercent(int percent);
    void clear();

private:
    void draw();

    FILE* mTerminal;
    int mStep = 0;
    int mTotal = 0;
    int mPercent = 0;
    QString mName;
    bool mDrawn = false;
};
