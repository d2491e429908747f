#pragma once

#include "ZRCoreUI/ZRAlert.h"

#include <functional>
#include <memory>

class QWidget;

// Every modal question of the application is asked through here.
class ZRAlertPresenter {
public:
    virtual ~ZRAlertPresenter() = default;

    // Application-modal: blocks until answered.
    virtual ZRAlertResult runModal(const ZRAlert& alert) = 0;
    // A sheet on `window` when it is visible (window-modal, the completion runs later),
    // otherwise application-modal with the completion run before this returns.
    virtual void present(const ZRAlert& alert, QWidget* window, std::function<void(const ZRAlertResult&)> completion) = 0;

    // The widget-based presenter unless a test installs a scripted one.
    static ZRAlertPresenter& shared();
    static void setShared(std::unique_ptr<ZRAlertPresenter> presenter);

    // The application's main window, held weakly: application-modal alerts sit on it while it
    // is shown, so they are centred on it and have no taskbar entry of their own.
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();
};
