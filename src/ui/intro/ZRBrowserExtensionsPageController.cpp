/*
 * Lays out one button per known browser in a grid and lets ZRBrowserInstaller do the installing
 * when one is clicked. The list of browsers and their tooltips are worked out once, in the
 * constructor, and do not change while the page exists.
 */
#include "ZRBrowserExtensionsPageController.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/preferences/ZRBrowserInstaller.h"

#include <QGridLayout>
#include <QPushButton>

ZRBrowserExtensionsPageController::ZRBrowserExtensionsPageController(QWidget* parent)
    : ZRIntroPageViewController(Localized("Browser Extensions"),
        Localized("With an extension, your browser sends the page you are looking at to Trovik with one click. "
                  "Install it for the browsers you use; the settings offer this again later."),
        parent)
{
    auto* grid = new QGridLayout;
    const QList<ZRBrowserInstaller::Browser> browsers = ZRBrowserInstaller::knownBrowsers();
    for (int i = 0; i < browsers.size(); ++i) {
        const ZRBrowserInstaller::Browser browser = browsers[i];
        auto* install = new QPushButton(QIcon::fromTheme(browser.iconName), browser.name, this);
        install->setToolTip(ZRBrowserInstaller::isInstalled(browser) ? Localized("Found on this computer") : Localized("Not found on this computer"));
        // The browser record is captured by value because the loop variable is gone by the time of
        // the click.
        connect(install, &QPushButton::clicked, this, [this, browser] { ZRBrowserInstaller(this).install(browser); });
        // Fills rows of four from the left: browser 5, counted from 0, lands in row 1, column 1.
        grid->addWidget(install, i / 4, i % 4);
        m_installButtons.append(install);
    }
    contentLayout()->addLayout(grid);
    addButton(Localized("Back"), &ZRIntroPageViewController::previous, false);
    addButton(Localized("Continue"), &ZRIntroPageViewController::next);
}
