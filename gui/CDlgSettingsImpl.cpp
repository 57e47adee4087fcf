#include "gui/CDlgSettingsImpl.h"

#include "Core/CThreadedCore.h"
#include "gui/IWgtPane.h"
#include "Utility/CARGBPlane.h"

#include <QKeyEvent>
#include <QTimer>

// First cut: the interface compiles; the behaviour follows.
CDlgSettingsImpl::CDlgSettingsImpl(EGUIMode mode, CARGBPlane* in, CARGBPlane* out, QWidget* parent,
                                   Qt::WindowFlags flags)
    : QDialog(parent, flags), mMode(mode), mInPlane(in), mOutPlane(out)
{
    setupUi(this);
}
CDlgSettingsImpl::~CDlgSettingsImpl() = default;
void CDlgSettingsImpl::runDialog() {}
bool CDlgSettingsImpl::finalRun() const { return mFinalRun && mAccepted; }
IWgtPane* CDlgSettingsImpl::pane() const { return mPane.data(); }
const QList<float>& CDlgSettingsImpl::zoomLevels() { static const QList<float> l; return l; }
void CDlgSettingsImpl::setAutoRefreshInterval(int ms) { mAutoRefreshInterval = ms; }
bool CDlgSettingsImpl::autoRefreshPending() const { return false; }
QString CDlgSettingsImpl::helpPageOfMode(int) { return QString(); }
void CDlgSettingsImpl::setPresetNameAsker(PresetNameAsker) {}
void CDlgSettingsImpl::changeMode(EGUIMode) {}
void CDlgSettingsImpl::on_btnRefresh_clicked() {}
void CDlgSettingsImpl::on_chkBxAutoRefresh_clicked(bool) {}
void CDlgSettingsImpl::on_btnStopProcessing_clicked() {}
void CDlgSettingsImpl::on_btnZoomIn_clicked() {}
void CDlgSettingsImpl::on_btnZoomOut_clicked() {}
void CDlgSettingsImpl::on_btnTurnAllOff_clicked() {}
void CDlgSettingsImpl::on_btnSplitPreviews_clicked() {}
void CDlgSettingsImpl::on_btnGluePreviews_clicked() {}
void CDlgSettingsImpl::setSplitView(bool) {}
void CDlgSettingsImpl::previewWindowSizeChanged(const QRect&) {}
void CDlgSettingsImpl::onMy_grphVwOriginal_scrolled(int, int) {}
void CDlgSettingsImpl::onMy_grphVwProcessed_scrolled(int, int) {}
void CDlgSettingsImpl::on_lstBxPreset_currentIndexChanged(int) {}
void CDlgSettingsImpl::on_btnRevertPreset_clicked() {}
void CDlgSettingsImpl::on_btnSavePreset_clicked() {}
void CDlgSettingsImpl::on_btnDeletePreset_clicked() {}
void CDlgSettingsImpl::on_btnOK_clicked() {}
void CDlgSettingsImpl::on_btnCancel_clicked() { reject(); }
void CDlgSettingsImpl::on_btnHelp_clicked() {}
void CDlgSettingsImpl::enableProfiling(bool) {}
void CDlgSettingsImpl::restoreWindowsStates() {}
void CDlgSettingsImpl::onMy_slider_valueChanged(double) {}
void CDlgSettingsImpl::onMy_slider_stateChanged(bool) {}
void CDlgSettingsImpl::onMy_colorPicker_colorChanged(const QColor&) {}
void CDlgSettingsImpl::onMy_thrdCore_started() {}
void CDlgSettingsImpl::onMy_thrdCore_finished() {}
void CDlgSettingsImpl::onMy_thrdCore_stepDone(int, int, const QString&) {}
void CDlgSettingsImpl::onMy_thrdCore_stepDone(int, int) {}
void CDlgSettingsImpl::onMy_thrdCore_percentDone(int) {}
void CDlgSettingsImpl::onMy_this_finished(int) {}
void CDlgSettingsImpl::applyNonIteractiveMode() {}
void CDlgSettingsImpl::accept() { mAccepted = true; QDialog::accept(); }
void CDlgSettingsImpl::reject() { QDialog::reject(); }
void CDlgSettingsImpl::keyPressEvent(QKeyEvent* e) { QDialog::keyPressEvent(e); }
