#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Postprocessing settings pane in its newer, form-style look. It keeps nothing of its own:
// every control shows the store as it is now and writes it the moment it changes, and the
// whole form follows the store whenever anything else changes it.
class PostprocessingSettingsPane : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit PostprocessingSettingsPane(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    bool supportsDynamicSize() const override { return true; }
    bool hostsDeclarativeContent() const override { return true; }
};
