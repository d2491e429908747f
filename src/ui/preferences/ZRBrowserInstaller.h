#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Installs Trovik's browser extensions on behalf of a window (a settings pane or an assistant
// page), from which the guided installation and alerts are shown.
class ZRBrowserInstaller {
public:
    class ChromeGuidedInstallationView;
    class ChromeGuidedInstallationViewController;

    enum class Family { Firefox, Chromium };

    // A browser this computer may have: found by its desktop entry, its program on PATH or its
    // profile folder (below $XDG_CONFIG_HOME for the Chromium family, below the home folder for Firefox).
    struct Browser {
        QString name;
        Family family = Family::Chromium;
        QStringList desktopEntries;
        QString executable;
        QString profileFolder;
        // The address of the browser's own extensions page (Chromium family).
        QString extensionsPage;
        QString iconName;
    };

    // Every browser Trovik has an extension for, in the order shown.
    static QList<Browser> knownBrowsers();
    static bool isInstalled(const Browser& browser);
    // The browser's program, when found.
    static std::optional<QString> executable(const Browser& browser);

    explicit ZRBrowserInstaller(QWidget* controller)
        : controller(controller)
    {
    }

    // Presents a new guided installation, in its first step, on the controller's window.
    ChromeGuidedInstallationViewController* installChromeExtension(const Browser& browser) const;
    // Opens the add-on's page in Firefox when found there, otherwise in the default browser.
    void installFirefoxExtension() const;
    void install(const Browser& browser) const;

    QPointer<QWidget> controller;
};
