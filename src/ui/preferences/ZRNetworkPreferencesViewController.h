#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The Proxy Server settings pane. Edits wait until the settings window asks the pane to save;
// only a complete configuration is stored, and its password goes to the desktop keyring.
class ZRNetworkPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRNetworkPreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRNetworkPreferencesViewController"); }
    void loadPreferences() override;
    void savePreferences() override;

private:
    void toggleUseProxy();
    void proxyTypeDidChange();
    void showConfiguration(bool on);

    QCheckBox* _useProxyButton = nullptr;
    QWidget* _proxyConfigurationView = nullptr;
    QLabel* _proxyInfoView = nullptr;
    QWidget* _proxyUserConfigurationView = nullptr;
    QComboBox* _proxyTypePopUpButton = nullptr;
    QLineEdit* _proxyHostTextField = nullptr;
    QSpinBox* _proxyPortTextField = nullptr;
    QLineEdit* _proxyUsernameTextField = nullptr;
    QLineEdit* _proxyPasswordTextField = nullptr;
    QLabel* _sessionOnlyNote = nullptr;
};
