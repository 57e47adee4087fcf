#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// What a pane's controls show, by object name, like a preset kept in
// memory: slider blocks (value and switch), colour pickers and check boxes.
// Put back into a pane of the same kind, each control through its own setter.
class CPaneSnapshot
{
public:
    static CPaneSnapshot take(const QWidget* pane);
    // Controls the pane lacks are skipped.
    void applyTo(QWidget* pane) const;
    bool isEmpty() const;

private:
    struct SSlider
    {
        QString name;
        double value;
        bool enabled;
    };
    struct SPicker
    {
        QString name;
        QColor color;
    };
    struct SCheck
    {
        QString name;
        bool checked;
    };
    QList<SSlider> mSliders;
    QList<SPicker> mPickers;
    QList<SCheck> mChecks;
};
