#pragma once

#include <QString>
#include <QWidget>

// The processing window's progress display: a bar for the steps done of a
// run and, over it, a thinner bar for the percentage of the running step.
// The step name is kept for whoever asks; it is not drawn.
class CSemaroStatusIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit CSemaroStatusIndicator(QWidget* parent = nullptr);

    int step() const { return mStep; }
    int totalSteps() const { return mTotalSteps; }
    int percentage() const { return mPercentage; }
    QString stepName() const { return mStepName; }

    // Where each bar ends for the current figures, in the widget's
    // coordinates: 0 for no bar, at most the width.
    int stepBarEnd() const;
    int percentageBarEnd() const;

public Q_SLOTS:
    // A name left empty keeps the previous one. A total of 0 or less shows no
    // step bar.
    void setStep(int step, int total, const QString& name);
    void setStep(int step, int total);
    void setPercentage(int percentage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mTotalSteps = 1;
    int mStep = 0;
    int mPercentage = 0;
    QString mStepName;
};
