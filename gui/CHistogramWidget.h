#pragma once

#include "gui/CPreviewHistogram.h"

#include <QFrame>

// A small picture of a histogram: luma as a grey area, the red, green and
// blue channels as lines over it.
class CHistogramWidget : public QFrame
{
    Q_OBJECT

public:
    explicit CHistogramWidget(QWidget* parent = nullptr);

    const CPreviewHistogram& histogram() const { return mHistogram; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setHistogram(const CPreviewHistogram& histogram);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CPreviewHistogram mHistogram;
};
