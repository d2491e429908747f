#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QUrl>

// The custom-integrations settings pane; both of its forms are found under one identifier.
class ZRCustomIntegrationsPreferencesBaseViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Custom Integrations"); }
    QString standInSummary() const override { return Localized("This pane will hold your custom integrations and the community registry."); }
    QString paneIdentifier() const override { return QStringLiteral("com.maroveld.preferences.custom.integration"); }
    // Imports a ".tkci" file opened with the application.
    virtual void importIntegration(const QUrl& fileURL) { ZRLog(QStringLiteral("Importing integration from ") + fileURL.toString()); }
};
