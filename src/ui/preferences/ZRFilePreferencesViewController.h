#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Destination settings pane; its controls come with the pane's own work.
class ZRFilePreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Destination"); }
    QString paneIdentifier() const override { return QStringLiteral("com.maroveld.destination.settings.pane"); }

    // Posted (no object) after the file-name format changed.
    static inline const QString fileNameFormatDidChangeNotification
        = QStringLiteral("ZRFilePreferencesViewController.fileNameFormatDidChangeNotification");
};
