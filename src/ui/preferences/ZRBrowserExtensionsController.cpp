/*
 * Offers the options of the browser extension and one install row for each known browser. The
 * options go through SafariPreferences by key, and two of them are stored with the opposite sense
 * of their box, so loading and saving must negate the same two. The browser rows are built once,
 * in the constructor, and loadPreferences refreshes only the check boxes.
 */
#include "ZRBrowserExtensionsController.h"

#include "SafariPreferences.h"
#include "ZRBrowserInstaller.h"

#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
using Key = SafariPreferences::Keys;

bool isOn(const QCheckBox* box) { return box->checkState() == Qt::Checked; }
} // namespace

ZRBrowserExtensionsController::ZRBrowserExtensionsController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _activateTrovikButton = new QCheckBox(Localized("Bring Trovik to the front when a link is sent to it"), this);
    _closeTabAfterSendingLinkButton = new QCheckBox(Localized("Close the tab after sending its link to Trovik"), this);
    _passSiteCookiesToTrovikButton = new QCheckBox(Localized("Pass the site's cookies to Trovik with the link"), this);
    _showPostprocessingContextualMenuOptionsButton = new QCheckBox(Localized("Show postprocessing choices in the extension's context menu"), this);
    // clicked is not emitted by setChecked, so filling the boxes in loadPreferences does not store
    // anything.
    connect(_activateTrovikButton, &QCheckBox::clicked, this, &ZRBrowserExtensionsController::toggleActivateTrovik);
    connect(_closeTabAfterSendingLinkButton, &QCheckBox::clicked, this, &ZRBrowserExtensionsController::toggleCloseTabAfterSendingLink);
    connect(_passSiteCookiesToTrovikButton, &QCheckBox::clicked, this, &ZRBrowserExtensionsController::togglePassSiteCookiesToTrovik);
    connect(_showPostprocessingContextualMenuOptionsButton, &QCheckBox::clicked, this,
        &ZRBrowserExtensionsController::toggleShowPostprocessingContextualMenuOptions);

    auto* shared = new QGroupBox(Localized("Extension settings"), this);
    auto* sharedLayout = new QVBoxLayout(shared);
    // The order in this list is the order on screen, and differs from the order in which the boxes
    // are made.
    for (QCheckBox* box : { _activateTrovikButton, _closeTabAfterSendingLinkButton, _passSiteCookiesToTrovikButton,
             _showPostprocessingContextualMenuOptionsButton })
        sharedLayout->addWidget(box);

    auto* browsers = new QGroupBox(Localized("Browsers"), this);
    auto* grid = new QGridLayout(browsers);
    // The text column takes the spare width, which lines the install buttons up at the right edge.
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const ZRBrowserInstaller::Browser& browser : ZRBrowserInstaller::knownBrowsers()) {
        const QIcon icon = QIcon::fromTheme(browser.iconName);
        // A theme without the icon gives a null one. Column 0 then stays empty in that row, and
        // the text and button keep their columns.
        if (!icon.isNull()) {
            auto* image = new QLabel(browsers);
            image->setPixmap(icon.pixmap(24, 24));
            grid->addWidget(image, row, 0);
        }
        // The result affects the label alone; the install button is added and enabled for a
        // browser that was not found as well.
        const QString state = ZRBrowserInstaller::isInstalled(browser) ? Localized("found on this computer") : Localized("not found");
        // Passing both strings to one arg call fills them in a single pass, so a "%2" inside a
        // browser name would not be replaced.
        grid->addWidget(new QLabel(QStringLiteral("%1 <span style=\"color: palette(mid)\">— %2</span>").arg(browser.name, state), browsers), row, 1);
        auto* install = new QPushButton(Localized("Install Extension..."), browsers);
        // The browser is captured by copy because the loop variable is gone when the click comes.
        // Each click makes a temporary installer that lives until install returns.
        connect(install, &QPushButton::clicked, this, [this, browser] { ZRBrowserInstaller(this).install(browser); });
        grid->addWidget(install, row, 2);
        // Buttons are kept in row order, so index 0 belongs to the first known browser.
        m_installButtons.append(install);
        ++row;
    }

    auto* help = new QPushButton(QStringLiteral("?"), this);
    help->setToolTip(Localized("Help"));
    // Using the height as the width makes the button square.
    help->setFixedWidth(help->sizeHint().height());
    connect(help, &QPushButton::clicked, this, &ZRBrowserExtensionsController::showHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shared);
    layout->addWidget(browsers);
    layout->addStretch(1);
    layout->addWidget(help, 0, Qt::AlignRight);
    setMinimumWidth(600);
}

QString ZRBrowserExtensionsController::paneName() const { return Localized("Browser Extensions"); }

QIcon ZRBrowserExtensionsController::paneIcon() const
{
    return QIcon::fromTheme(QStringLiteral("application-x-addon"), QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
}

void ZRBrowserExtensionsController::loadPreferences()
{
    // The key says "without activation" while the box says "bring to the front", hence the
    // negation: a stored false shows a checked box.
    _activateTrovikButton->setChecked(!SafariPreferences::readValue(Key::ZRSafariSendLinksWithoutActivation));
    _passSiteCookiesToTrovikButton->setChecked(SafariPreferences::readValue(Key::ZRSafariPassCookiesToTrovik));
    // Negated too, since the key hides the choices and the box shows them.
    _showPostprocessingContextualMenuOptionsButton->setChecked(!SafariPreferences::readValue(Key::ZRSafariHidePostprocessingContextualMenuOptions));
    _closeTabAfterSendingLinkButton->setChecked(SafariPreferences::readValue(Key::CloseTabAfterSendingLink));
}

void ZRBrowserExtensionsController::toggleActivateTrovik()
{
    // Must mirror the negation in loadPreferences: clearing the box stores true. Without it the
    // box would come back reversed at the next load.
    SafariPreferences::setValue(Key::ZRSafariSendLinksWithoutActivation, !isOn(_activateTrovikButton));
}

void ZRBrowserExtensionsController::toggleCloseTabAfterSendingLink()
{
    // Key and box have the same sense here, so the value is stored as shown.
    SafariPreferences::setValue(Key::CloseTabAfterSendingLink, isOn(_closeTabAfterSendingLinkButton));
}

void ZRBrowserExtensionsController::togglePassSiteCookiesToTrovik()
{
    SafariPreferences::setValue(Key::ZRSafariPassCookiesToTrovik, isOn(_passSiteCookiesToTrovikButton));
}

void ZRBrowserExtensionsController::toggleShowPostprocessingContextualMenuOptions()
{
    // Checking the box stores false, the counterpart of the negated read in loadPreferences.
    SafariPreferences::setValue(Key::ZRSafariHidePostprocessingContextualMenuOptions, !isOn(_showPostprocessingContextualMenuOptionsButton));
}

void ZRBrowserExtensionsController::showHelp() { HelpBookManager::shared().openPage(QStringLiteral("extensions"), QStringLiteral("html")); }
