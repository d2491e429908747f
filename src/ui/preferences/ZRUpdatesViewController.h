#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;

// The Updates settings pane: whether Trovik looks for a newer version by itself, and a check now.
// The check only tells; nothing is downloaded or installed.
class ZRUpdatesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRUpdatesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    void loadPreferences() override;

    void checkForUpdates();

private:
    QCheckBox* _checkForUpdatesButton = nullptr;
};
