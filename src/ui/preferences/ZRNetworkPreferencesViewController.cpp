/*
 * Edits one optional proxy configuration and hands it to the store, the password keeper and the
 * engine. loadPreferences fills the widgets from the stored proxy, while the click handlers only
 * show or hide parts of the form. Nothing typed takes effect until savePreferences reads the
 * widgets, builds either a complete proxy or none, and passes that result on. Which views are
 * visible is never derived automatically, so code that changes the checkbox or the kind must also
 * update the views.
 */
#include "ZRNetworkPreferencesViewController.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRProxyPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {
using Proxy = ZRDownloadCenter::ProxyConfiguration;

// Creates a container with an empty form inside and returns both, the form through the reference
// parameter. The margins are zero so that a form nested in another one is not indented further.
QWidget* formView(QWidget* parent, QFormLayout*& form)
{
    auto* view = new QWidget(parent);
    form = new QFormLayout(view);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return view;
}
} // namespace

ZRNetworkPreferencesViewController::ZRNetworkPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _useProxyButton = new QCheckBox(Localized("Use a proxy server"), this);
    _proxyInfoView = new QLabel(Localized("Trovik connects directly, or through the proxy of the desktop's network settings."), this);
    _proxyInfoView->setWordWrap(true);

    QFormLayout* hostForm = nullptr;
    _proxyConfigurationView = formView(this, hostForm);
    _proxyTypePopUpButton = new QComboBox(_proxyConfigurationView);
    // The order fixes the meaning of the index used throughout this pane: 0 is HTTP and 1 is
    // SOCKS5.
    _proxyTypePopUpButton->addItems({ Localized("HTTP"), Localized("SOCKS5") });
    _proxyHostTextField = new QLineEdit(_proxyConfigurationView);
    _proxyHostTextField->setPlaceholderText(QStringLiteral("proxy.example.com"));
    _proxyPortTextField = new QSpinBox(_proxyConfigurationView);
    // Zero stays selectable and stands for "no port given"; savePreferences treats it as an
    // incomplete configuration.
    _proxyPortTextField->setRange(0, 65535);
    _proxyPortTextField->setButtonSymbols(QAbstractSpinBox::NoButtons);
    hostForm->addRow(Localized("Kind:"), _proxyTypePopUpButton);
    hostForm->addRow(Localized("Host:"), _proxyHostTextField);
    hostForm->addRow(Localized("Port:"), _proxyPortTextField);

    QFormLayout* userForm = nullptr;
    _proxyUserConfigurationView = formView(_proxyConfigurationView, userForm);
    _proxyUsernameTextField = new QLineEdit(_proxyUserConfigurationView);
    _proxyPasswordTextField = new QLineEdit(_proxyUserConfigurationView);
    _proxyPasswordTextField->setEchoMode(QLineEdit::Password);
    userForm->addRow(Localized("User name:"), _proxyUsernameTextField);
    userForm->addRow(Localized("Password:"), _proxyPasswordTextField);
    // The user form is a row of the host form, and so is the note below, so hiding
    // _proxyConfigurationView hides the credentials and the note with it.
    hostForm->addRow(_proxyUserConfigurationView);
    _sessionOnlyNote = new QLabel(Localized("No keyring answered: the password is kept only until Trovik quits."), _proxyConfigurationView);
    _sessionOnlyNote->setWordWrap(true);
    hostForm->addRow(_sessionOnlyNote);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_useProxyButton);
    layout->addWidget(_proxyConfigurationView);
    layout->addWidget(_proxyInfoView);
    layout->addStretch(1);
    setMinimumWidth(600);

    const QList<std::pair<QWidget*, const char*>> outlets {
        { _useProxyButton, "_useProxyButton" }, { _proxyConfigurationView, "_proxyConfigurationView" },
        { _proxyInfoView, "_proxyInfoView" }, { _proxyUserConfigurationView, "_proxyUserConfigurationView" },
        { _proxyTypePopUpButton, "_proxyTypePopUpButton" }, { _proxyHostTextField, "_proxyHostTextField" },
        { _proxyPortTextField, "_proxyPortTextField" }, { _proxyUsernameTextField, "_proxyUsernameTextField" },
        { _proxyPasswordTextField, "_proxyPasswordTextField" }, { _sessionOnlyNote, "_sessionOnlyNote" },
    };
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    // Both signals fire on user action only. Code that calls setChecked or setCurrentIndex
    // therefore gets neither the warning nor the change of views, and has to call
    // showConfiguration or setVisible itself.
    connect(_useProxyButton, &QCheckBox::clicked, this, &ZRNetworkPreferencesViewController::toggleUseProxy);
    connect(_proxyTypePopUpButton, &QComboBox::activated, this, &ZRNetworkPreferencesViewController::proxyTypeDidChange);
    // Starts in the state for "no proxy", matching an unchecked box and the HTTP entry, until
    // loadPreferences runs.
    showConfiguration(false);
    _proxyUserConfigurationView->setVisible(false);
}

QString ZRNetworkPreferencesViewController::paneName() const { return Localized("Proxy Server"); }

QIcon ZRNetworkPreferencesViewController::paneIcon() const
{
    return QIcon::fromTheme(QStringLiteral("network-wired"), QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
}

void ZRNetworkPreferencesViewController::loadPreferences()
{
    const std::optional<Proxy> proxy = ZRProxyPassword::storedProxy();
    _useProxyButton->setChecked(proxy.has_value());
    showConfiguration(proxy.has_value());
    _proxyUserConfigurationView->setVisible(false);
    // The note concerns a password, so it needs a proxy with a user name as well as a password
    // held for this session only.
    _sessionOnlyNote->setVisible(proxy && !proxy->username.isEmpty() && ZRProxyPassword::isKeptForThisSessionOnly());
    // Without a stored proxy the fields are left as they are; they are hidden by now.
    if (!proxy)
        return;
    _proxyHostTextField->setText(proxy->host);
    _proxyPortTextField->setValue(proxy->port);
    const bool second = proxy->type == Proxy::Type::SOCKS5;
    _proxyTypePopUpButton->setCurrentIndex(second ? 1 : 0);
    _proxyUserConfigurationView->setVisible(second);
    _proxyUsernameTextField->setText(proxy->username);
    _proxyPasswordTextField->setText(proxy->password);
}

// Turns the widgets into a proxy or into nothing. With the box checked, host "proxy.example.com"
// and port 8080 give a proxy; the same host with port 0 gives none, exactly as an unchecked box
// does. A SOCKS5 proxy with a user name but no password is still stored, just without credentials.
void ZRNetworkPreferencesViewController::savePreferences()
{
    std::optional<Proxy> proxy;
    const bool on = _useProxyButton->checkState() == Qt::Checked;
    if (on && !_proxyHostTextField->text().isEmpty() && _proxyPortTextField->value() != 0) {
        proxy = Proxy {};
        proxy->type = _proxyTypePopUpButton->currentIndex() == 1 ? Proxy::Type::SOCKS5 : Proxy::Type::HTTP;
        proxy->host = _proxyHostTextField->text();
        proxy->port = _proxyPortTextField->value();
        // Credentials belong to the second kind only, and only as a pair.
        if (proxy->type == Proxy::Type::SOCKS5 && !_proxyUsernameTextField->text().isEmpty() && !_proxyPasswordTextField->text().isEmpty()) {
            proxy->username = _proxyUsernameTextField->text();
            proxy->password = _proxyPasswordTextField->text();
        }
    }
    // An empty optional is passed on too, so switching the proxy off takes the same path as
    // changing it. The engine is updated last, after both the password and the settings have been
    // written.
    ZRProxyPassword::save(proxy);
    ZRPreferences::shared().perform([&] { ZREnginePreferences::setProxy(proxy); });
    ZRProxyPassword::applyToEngine();
    // Asked again after saving, because this save may have changed where the password is kept.
    _sessionOnlyNote->setVisible(proxy && !proxy->username.isEmpty() && ZRProxyPassword::isKeptForThisSessionOnly());
    if (!proxy && on) {
        // An incomplete configuration is not kept; the pane shows what is in force.
        _useProxyButton->setChecked(false);
        showConfiguration(false);
    }
}

// Runs after the box has already flipped, so its state is the one the user wants. Only switching
// on asks for confirmation; switching off just swaps the views. Nothing is stored here.
void ZRNetworkPreferencesViewController::toggleUseProxy()
{
    const bool on = _useProxyButton->checkState() == Qt::Checked;
    if (on) {
        ZRAlert alert;
        alert.messageText = Localized("Misconfiguring the proxy server settings may lead to unexpected behavior and inability to download anything.");
        alert.informativeText = Localized("Unless you know what you are doing, do not enable this option.");
        alert.buttons << Localized("Continue");
        alert.addCancelButton();
        // "Continue" was added first, so any response but the first button is a refusal. The box
        // is then reset by hand; the views have not been switched yet and need no undoing.
        if (ZRAlertPresenter::shared().runModal(alert).response != ZRAlertFirstButtonReturn) {
            _useProxyButton->setChecked(false);
            return;
        }
    }
    showConfiguration(on);
}

void ZRNetworkPreferencesViewController::proxyTypeDidChange()
{
    _proxyUserConfigurationView->setVisible(_proxyTypePopUpButton->currentIndex() == 1);
}

// Shows exactly one of the two: the form when a proxy is used, the explanatory text when not.
void ZRNetworkPreferencesViewController::showConfiguration(bool on)
{
    _proxyConfigurationView->setVisible(on);
    _proxyInfoView->setVisible(!on);
}
