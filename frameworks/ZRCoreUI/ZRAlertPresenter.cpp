/*
 * Holds two process-wide values: the shared presenter, whose ownership setShared() takes over, and
 * the main window.
 */
#include "ZRCoreUI/ZRAlertPresenter.h"

#include "Platform/SharedInstance.h"
#include "ZRCoreUI/ZRWidgetAlertPresenter.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& mainWindowSlot()
{
    // A QPointer clears itself when the window is destroyed, so mainWindow() then returns null
    // instead of a dangling pointer.
    static QPointer<QWidget> window;
    return window;
}
} // namespace

using SharedAlertPresenter = Platform::SharedInstance<ZRAlertPresenter, ZRWidgetAlertPresenter>;

ZRAlertPresenter& ZRAlertPresenter::shared() { return SharedAlertPresenter::get(); }

void ZRAlertPresenter::setShared(std::unique_ptr<ZRAlertPresenter> presenter)
{
    SharedAlertPresenter::set(std::move(presenter));
}

void ZRAlertPresenter::setMainWindow(QWidget* window) { mainWindowSlot() = window; }

QWidget* ZRAlertPresenter::mainWindow() { return mainWindowSlot(); }
