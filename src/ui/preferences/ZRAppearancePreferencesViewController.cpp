/*
 * Shows the look of the queue and the application as lists and check boxes, and applies each
 * change at once. A handler reads its widget or index, stores the value, and then tells the rest
 * of the program by a notification or by a direct call to the tray, taskbar or icon code. That
 * order matters, because a receiver that reads the setting must find the new value. The taskbar
 * and tray boxes depend on each other, so the taskbar handler also updates the tray box.
 */
#include "ZRAppearancePreferencesViewController.h"

#include "ZRActivationPolicy.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRMakerWebPages.h"
#include "ZRMenuBarItemControl.h"
#include "ui/main_window/ZRTrovikDockProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using A = ZRApplicationPreferences;

// Handlers read the box after the click, when it already has its new state.
bool isOn(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

// Sends a bare name without a value, so observers have to read the changed setting themselves.
void post(const QString& name) { ZRNotificationCenter::defaultCenter().post(name); }
} // namespace

ZRAppearancePreferencesViewController::ZRAppearancePreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    // The items follow the raw values of the sort criterion and its direction.
    _queueSortingPopUpButton = new QComboBox(this);
    // The index is stored as it is, so reordering these items would change the meaning of values
    // already saved.
    _queueSortingPopUpButton->addItems({ Localized("Queue Order"), Localized("Name"), Localized("Progress") });
    _queueSortingDirectionPopUpButton = new QComboBox(this);
    _queueSortingDirectionPopUpButton->addItems({ Localized("Ascending"), Localized("Descending") });
    _disableGridButton = new QCheckBox(Localized("Show the queue as a list instead of a grid"), this);
    _disableThumbnailsButton = new QCheckBox(Localized("Hide thumbnails in the queue"), this);
    _showTrovikInMenuBarButton = new QCheckBox(Localized("Show Trovik in the tray"), this);
    _showIconInDockButton = new QCheckBox(Localized("Show Trovik in the taskbar"), this);
    _showSolidarityWithUkraineButton = new QCheckBox(Localized("Show solidarity with Ukraine"), this);
    auto* moreInformation = new QPushButton(Localized("More Information"), this);

    auto* sorting = new QHBoxLayout;
    sorting->addWidget(_queueSortingPopUpButton);
    sorting->addWidget(_queueSortingDirectionPopUpButton);
    sorting->addStretch(1);
    auto* solidarity = new QHBoxLayout;
    solidarity->addWidget(_showSolidarityWithUkraineButton);
    solidarity->addWidget(moreInformation);
    solidarity->addStretch(1);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Sort queue by:"), sorting);
    form->addRow(Localized("Queue:"), _disableGridButton);
    form->addRow(QString(), _disableThumbnailsButton);
    form->addRow(Localized("Application:"), _showTrovikInMenuBarButton);
    form->addRow(QString(), _showIconInDockButton);
    form->addRow(Localized("Icon:"), solidarity);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // Object names repeat the member names, which makes the private widgets reachable through
    // findChild.
    const QList<std::pair<QWidget*, const char*>> outlets {
        { _queueSortingPopUpButton, "_queueSortingPopUpButton" }, { _queueSortingDirectionPopUpButton, "_queueSortingDirectionPopUpButton" },
        { _disableGridButton, "_disableGridButton" }, { _disableThumbnailsButton, "_disableThumbnailsButton" },
        { _showTrovikInMenuBarButton, "_showTrovikInMenuBarButton" }, { _showIconInDockButton, "_showIconInDockButton" },
        { _showSolidarityWithUkraineButton, "_showSolidarityWithUkraineButton" },
    };
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    using Pane = ZRAppearancePreferencesViewController;
    // activated and clicked stay silent when loadPreferences sets the widgets, so opening the pane
    // neither stores values nor posts notifications.
    connect(_queueSortingPopUpButton, &QComboBox::activated, this, &Pane::queueSortingDidChange);
    connect(_queueSortingDirectionPopUpButton, &QComboBox::activated, this, &Pane::queueSortingDirectionDidChange);
    connect(_disableGridButton, &QCheckBox::clicked, this, &Pane::toggleDisableGrid);
    connect(_disableThumbnailsButton, &QCheckBox::clicked, this, &Pane::toggleDisableThumbnails);
    connect(_showTrovikInMenuBarButton, &QCheckBox::clicked, this, &Pane::toggleShowTrovikInMenuBar);
    connect(_showIconInDockButton, &QCheckBox::clicked, this, &Pane::toggleShowIconInDock);
    connect(_showSolidarityWithUkraineButton, &QCheckBox::clicked, this, &Pane::toggleShowSolidarityWithUkraine);
    connect(moreInformation, &QPushButton::clicked, this, [] { ZRMakerWebPages::open(ZRMakerWebPages::solidarityArticle); });
}

QString ZRAppearancePreferencesViewController::paneName() const { return Localized("Appearance"); }

QIcon ZRAppearancePreferencesViewController::paneIcon() const
{
    // The style's desktop icon is the fallback for icon themes that lack the named one.
    return QIcon::fromTheme(QStringLiteral("preferences-desktop-theme"), QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
}

void ZRAppearancePreferencesViewController::loadPreferences()
{
    _showSolidarityWithUkraineButton->setChecked(A::showSolidarityWithUkraine());
    _disableGridButton->setChecked(A::disableGrid.get());
    _disableThumbnailsButton->setChecked(A::disableThumbnails.get());
    _showTrovikInMenuBarButton->setChecked(A::showTrovikInMenuBar.get());
    // With the taskbar presence off, the tray icon is the one remaining sign of the application,
    // so its box is locked and cannot be cleared.
    _showTrovikInMenuBarButton->setEnabled(A::showIconInDock());
    _showIconInDockButton->setChecked(A::showIconInDock());
    const qint64 sorting = A::queueSorting.get();
    // Only 1 and 2 are taken over; any other stored number, such as 7 or -1, selects item 0. The
    // range test is made on the qint64, before the cast to int could cut off a large value.
    _queueSortingPopUpButton->setCurrentIndex(sorting == 1 || sorting == 2 ? int(sorting) : 0);
    // Anything but 1 counts as ascending.
    _queueSortingDirectionPopUpButton->setCurrentIndex(A::queueSortingDirection.get() == 1 ? 1 : 0);
}

void ZRAppearancePreferencesViewController::queueSortingDidChange(int index)
{
    ZRPreferences::shared().perform([index] { A::queueSorting.set(index); });
    // Criterion and direction share this notification, so an observer handles both with one
    // reaction.
    post(A::queueOrderingDidChangeNotification);
}

void ZRAppearancePreferencesViewController::queueSortingDirectionDidChange(int index)
{
    ZRPreferences::shared().perform([index] { A::queueSortingDirection.set(index); });
    post(A::queueOrderingDidChangeNotification);
}

void ZRAppearancePreferencesViewController::toggleDisableGrid()
{
    // The box is worded as the setting is, checked meaning that the grid is disabled, so the value
    // is stored without negation.
    ZRPreferences::shared().perform([this] { A::disableGrid.set(isOn(_disableGridButton)); });
    post(A::gridDisabledDidChangeNotification);
}

void ZRAppearancePreferencesViewController::toggleDisableThumbnails()
{
    ZRPreferences::shared().perform([this] { A::disableThumbnails.set(isOn(_disableThumbnailsButton)); });
    post(A::thumbnailsDisabledDidChangeNotification);
}

void ZRAppearancePreferencesViewController::toggleShowTrovikInMenuBar()
{
    ZRPreferences::shared().perform([this] { A::showTrovikInMenuBar.set(isOn(_showTrovikInMenuBarButton)); });
    // The tray control is called directly instead of through a notification, after the setting is
    // stored.
    ZRMenuBarItemControl::shared().updateVisibility();
}

// The new taskbar value is stored first, then the tray rule is applied, then the activation policy
// changes. Turning the taskbar off can therefore switch the tray box on, and setChecked does this
// without running toggleShowTrovikInMenuBar, since it emits no clicked signal.
void ZRAppearancePreferencesViewController::toggleShowIconInDock()
{
    const bool show = isOn(_showIconInDockButton);
    ZRPreferences::shared().perform([show] { A::setShowIconInDock(show); });
    // The taskbar presence and the tray icon are never both hidden.
    if (ZRMenuBarItemControl::keepTaskbarOrTrayIconShown())
        _showTrovikInMenuBarButton->setChecked(true);
    // Same rule as in loadPreferences: the tray box can be changed only while the taskbar presence
    // is on.
    _showTrovikInMenuBarButton->setEnabled(A::showIconInDock());
    ZRActivationPolicy::set(show);
    // The settings window stays in front after the main window changed its place.
    QTimer::singleShot(0, this, [this] {
        // A zero timer runs this once control is back in the event loop, after the policy change
        // above. The pane is its context, so nothing runs if the pane is destroyed first. raise
        // changes the stacking and activateWindow asks for the keyboard focus.
        if (QWidget* settings = window()) {
            settings->raise();
            settings->activateWindow();
        }
    });
}

void ZRAppearancePreferencesViewController::toggleShowSolidarityWithUkraine()
{
    const bool show = isOn(_showSolidarityWithUkraineButton);
    ZRPreferences::shared().perform([show] { A::setShowSolidarityWithUkraine(show); });
    ZRTrovikDockProgress& dock = ZRTrovikDockProgress::trovikDockIconProgress();
    // The flag must be set before updateDockIcon is called, so that the redraw can take it into
    // account.
    dock.showFlag = show;
    dock.updateDockIcon();
    // The tray icon is drawn again with or without the flag.
    ZRMenuBarItemControl::shared().setNeedsDisplay();
}
