#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QList>

class QCheckBox;
class QPushButton;

// The Browser Extensions settings pane: the settings shared with the extensions, written to
// their file on every click, and an installation button for each browser Trovik knows.
class ZRBrowserExtensionsController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRBrowserExtensionsController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    void loadPreferences() override;

    // The installation buttons, in the order of ZRBrowserInstaller::knownBrowsers().
    QList<QPushButton*> installButtons() const { return m_installButtons; }

    QCheckBox* _activateTrovikButton = nullptr;
    QCheckBox* _closeTabAfterSendingLinkButton = nullptr;
    QCheckBox* _passSiteCookiesToTrovikButton = nullptr;
    QCheckBox* _showPostprocessingContextualMenuOptionsButton = nullptr;

private:
    void toggleActivateTrovik();
    void toggleCloseTabAfterSendingLink();
    void togglePassSiteCookiesToTrovik();
    void toggleShowPostprocessingContextualMenuOptions();
    void showHelp();

    QList<QPushButton*> m_installButtons;
};
