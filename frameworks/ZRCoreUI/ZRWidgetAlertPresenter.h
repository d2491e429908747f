#pragma once

#include "ZRCoreUI/ZRAlertPresenter.h"

// Asks through a ZRAlertDialog: a sheet on a visible window, otherwise application-modal over
// the main window while it is shown.
class ZRWidgetAlertPresenter : public ZRAlertPresenter {
public:
    ZRAlertResult runModal(const ZRAlert& alert) override;
    void present(const ZRAlert& alert, QWidget* window, std::function<void(const ZRAlertResult&)> completion) override;
};
