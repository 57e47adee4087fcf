#pragma once

#include <QList>
#include <QString>

// The zoom of the previews: either "Fit", where the picture's width fills
// the view and follows the view's size, or one of the fixed levels, where
// 100% shows one picture pixel on one screen pixel. Zooming in and out walks
// the levels with Fit among them at its own scale; the ends stay put.
class CPreviewZoom
{
public:
    // The fixed levels, in percent, from the smallest.
    static const QList<float>& levels();
    static QString levelLabel(float percent);
    static const QString& fitLabel();

    bool isFit() const { return mLevel < 0; }
    // The fixed level shown, -1 at Fit.
    int level() const { return mLevel; }
    QString label() const;

    // The view's scale (view pixels per picture pixel) at which the
    // picture's width fills it.
    double fitScale() const { return mFitScale; }
    void setFitScale(double scale);
    // Screen pixels per view pixel (the screen's device pixel ratio): 100%
    // scales the view by its inverse.
    void setPixelRatio(double ratio);

    // The scale the views are drawn at now.
    double scale() const;
    double scaleOfLevel(int level) const;

    // Each returns true when the zoom changed.
    bool zoomIn();
    bool zoomOut();
    bool fit();
    bool actualPixels();

private:
    int mLevel = -1;
    double mFitScale = 1;
    double mPixelRatio = 1;
};
