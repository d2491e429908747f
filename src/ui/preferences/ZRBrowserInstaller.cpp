/*
 * Works out which browsers this computer has and starts the extension installation that suits a
 * browser's family. The table in knownBrowsers() feeds the rest: isInstalled() and executable()
 * read an entry's desktop names, program and profile folder, and install() branches on its family.
 * Firefox is sent to the add-on's web page, while a Chromium browser gets a guided sheet on the
 * controller's window.
 */
#include "ZRBrowserInstaller.h"

#include "ChromeGuidedInstallationView.h"

#include "Platform/Workspace.h"
#include "TrovikCore/postprocessing/ZRDesktopApplication.h"
#include "ZRMakerWebPages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QList<ZRBrowserInstaller::Browser> ZRBrowserInstaller::knownBrowsers()
{
    using F = Family;
    // The values follow the member order of Browser: name, family, desktop entries, program,
    // profile folder, extensions page, icon. Five of them are plain strings, so two swapped values
    // would still compile.
    return {
        { QStringLiteral("Firefox"), F::Firefox, { QStringLiteral("firefox"), QStringLiteral("firefox-esr") }, QStringLiteral("firefox"),
            QStringLiteral(".mozilla/firefox"), QString(), QStringLiteral("firefox") },
        { QStringLiteral("Google Chrome"), F::Chromium, { QStringLiteral("google-chrome") }, QStringLiteral("google-chrome"),
            QStringLiteral("google-chrome"), QStringLiteral("chrome://extensions"), QStringLiteral("google-chrome") },
        { QStringLiteral("Chromium"), F::Chromium, { QStringLiteral("chromium"), QStringLiteral("chromium-browser") }, QStringLiteral("chromium"),
            QStringLiteral("chromium"), QStringLiteral("chrome://extensions"), QStringLiteral("chromium") },
        { QStringLiteral("Brave"), F::Chromium, { QStringLiteral("brave-browser") }, QStringLiteral("brave-browser"),
            QStringLiteral("BraveSoftware/Brave-Browser"), QStringLiteral("brave://extensions"), QStringLiteral("brave-browser") },
        { QStringLiteral("Microsoft Edge"), F::Chromium, { QStringLiteral("microsoft-edge") }, QStringLiteral("microsoft-edge"),
            QStringLiteral("microsoft-edge"), QStringLiteral("edge://extensions"), QStringLiteral("microsoft-edge") },
        { QStringLiteral("Opera"), F::Chromium, { QStringLiteral("opera") }, QStringLiteral("opera"), QStringLiteral("opera"),
            QStringLiteral("opera://extensions"), QStringLiteral("opera") },
        { QStringLiteral("Vivaldi"), F::Chromium, { QStringLiteral("vivaldi-stable") }, QStringLiteral("vivaldi"), QStringLiteral("vivaldi"),
            QStringLiteral("vivaldi://extensions"), QStringLiteral("vivaldi") },
    };
}

std::optional<QString> ZRBrowserInstaller::executable(const Browser& browser)
{
    // The first entry that yields a program wins, so "firefox" is preferred to "firefox-esr".
    for (const QString& entry : browser.desktopEntries) {
        if (std::optional<QString> found = ZRDesktopApplication::locate(entry, browser.executable))
            return found;
    }
    return std::nullopt;
}

bool ZRBrowserInstaller::isInstalled(const Browser& browser)
{
    // With the default folders this gives ~/.mozilla/firefox for Firefox and
    // ~/.config/google-chrome for Google Chrome. A profile folder alone counts as installed, so
    // true does not promise that executable() finds a program.
    const QString base = browser.family == Family::Firefox ? QDir::homePath()
                                                            : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFileInfo(base + QLatin1Char('/') + browser.profileFolder).isDir() || executable(browser).has_value();
}

ZRBrowserInstaller::ChromeGuidedInstallationViewController* ZRBrowserInstaller::installChromeExtension(const Browser& browser) const
{
    // The sheet deletes itself when closed, so the returned pointer must not be used after that.
    // The QPointer turns null once the controller is destroyed, and the sheet then has no parent
    // window.
    auto* sheet = new ChromeGuidedInstallationViewController(browser, controller ? controller->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void ZRBrowserInstaller::installFirefoxExtension() const
{
    const QUrl page(ZRMakerWebPages::firefoxExtension.get());
    for (const Browser& browser : knownBrowsers()) {
        if (browser.family != Family::Firefox)
            continue;
        if (const std::optional<QString> firefox = executable(browser); firefox) {
            Platform::Workspace::shared().openWithApplication(page, *firefox);
            return;
        }
    }
    ZRMakerWebPages::open(ZRMakerWebPages::firefoxExtension);
}

void ZRBrowserInstaller::install(const Browser& browser) const
{
    if (browser.family == Family::Firefox)
        installFirefoxExtension();
    else
        installChromeExtension(browser);
}
