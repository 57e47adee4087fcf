#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

// One line on a terminal that follows a run, rewritten in place: the
// step's name and number and the percentage of its rows; or, for a batch
// of files, the files done, the current file and the batch's percentage.
class CProgressLine : public QObject
{
    Q_OBJECT

public:
    explicit CProgressLine(FILE* terminal, QObject* parent = nullptr);
    ~CProgressLine() override;

    // Makes the line a batch's: done of total files are finished, file is
    // the one running now.
    void setFile(int done, int total, const QString& file);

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
    bool mBatch = false;
    int mFilesDone = 0;
    int mFiles = 0;
    QString mFile;
    QString mShown; // the line on the terminal
};
