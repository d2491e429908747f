/*
 * Builds the content of the tray popover, a menu button above the download rows and a statistics
 * line below, and keeps the popover's height in step with the rows. viewDidLoad, called by the
 * constructor, creates the parts and registers with the hub. The hub's queue callbacks then
 * recompute size and visibility, and its link callbacks start and stop the loading indicator.
 * margins() supplies both the heights of the two bars and the terms in contentHeight, so these
 * must change together. Menu items go through run(), which can close the popover before calling
 * the action.
 */
#include "ui/status_bar_item/ZRStatusBarItemPopoverContentViewController.h"

#include "ZRApplicationPreferences.h"
#include "ui/main_window/ZRCollectionView.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/ZRQueueManagerBaseLayout.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"
#include "ui/main_window/table_view/ZRGlassEffectView.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"
#include "ui/status_bar_item/ZRSimpleRowQueueManager.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"
#include "ui/util/ZRApplicationIcon.h"

#include "Platform/SystemVersion.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRDebugLogMenu.h"
#include "ZRCoreUI/ZRMenuAdditions.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Controller = ZRStatusBarItemPopoverContentViewController;

// The pill that holds the statistics line on the newer look.
constexpr int statisticsPillHeight = 28;

// Asked by the top bar, the statistics bar and margins(); they have to get the same answer, or the
// bars would not fit the computed height.
bool isNewerLook() { return Platform::SystemVersion::isAtLeast(26); }

// One row of the action menu. The action is a pointer to a member of Actions, so a single constant
// table serves any controller, whatever callbacks it holds. A titled entry without an action opens
// the help.
struct MenuEntry {
    const char* title;   // null: a separator
    const char* systemImage;
    std::function<void()> Controller::Actions::*action;
    bool closesPopover;
};

// The action menu; it must end with three items, as the debug menu goes in before them.
const MenuEntry menuEntries[] = {
    { QT_TRANSLATE_NOOP("Trovik", "Add From Clipboard..."), "plus", &Controller::Actions::addFromPasteboard, false },
    { QT_TRANSLATE_NOOP("Trovik", "Import From File..."), "square.and.arrow.down", &Controller::Actions::importFromFile, true },
    { nullptr, nullptr, nullptr, false },
    { QT_TRANSLATE_NOOP("Trovik", "Start"), "play.circle", &Controller::Actions::start, false },
    { QT_TRANSLATE_NOOP("Trovik", "Pause All"), "pause.circle", &Controller::Actions::pauseAllDownloaders, false },
    { QT_TRANSLATE_NOOP("Trovik", "Delayed Start..."), "clock", &Controller::Actions::delayedStart, true },
    { nullptr, nullptr, nullptr, false },
    { QT_TRANSLATE_NOOP("Trovik", "Clear Finished Downloads"), "xmark.circle", &Controller::Actions::clearFinishedDownloads, false },
    { QT_TRANSLATE_NOOP("Trovik", "Clear Inactive Downloads..."), "trash", &Controller::Actions::clearInactiveDownloads, true },
    { nullptr, nullptr, nullptr, false },
    { QT_TRANSLATE_NOOP("Trovik", "User-Guided Extraction..."), "safari", &Controller::Actions::showUserGuidedExtraction, true },
    { QT_TRANSLATE_NOOP("Trovik", "Show Login Browser..."), "key", &Controller::Actions::showLoginBrowser, true },
    { QT_TRANSLATE_NOOP("Trovik", "History"), "clock.arrow.circlepath", &Controller::Actions::showHistory, true },
    { nullptr, nullptr, nullptr, false },
    { QT_TRANSLATE_NOOP("Trovik", "Show Trovik"), "macwindow", &Controller::Actions::showMainWindow, true },
    { QT_TRANSLATE_NOOP("Trovik", "Settings..."), "gearshape.2", &Controller::Actions::preferences, true },
    { QT_TRANSLATE_NOOP("Trovik", "Check for Updates..."), "arrow.clockwise", &Controller::Actions::checkForUpdates, true },
    { QT_TRANSLATE_NOOP("Trovik", "Trovik Help"), "questionmark.circle", nullptr, true },
    { QT_TRANSLATE_NOOP("Trovik", "Release Notes"), "doc.text", &Controller::Actions::showReleaseNotes, true },
    { nullptr, nullptr, nullptr, false },
    { QT_TRANSLATE_NOOP("Trovik", "Support..."), "lifepreserver", &Controller::Actions::showSupport, true },
    { QT_TRANSLATE_NOOP("Trovik", "About Trovik"), "info.circle", &Controller::Actions::aboutTrovik, true },
    { QT_TRANSLATE_NOOP("Trovik", "Quit Trovik"), "power", &Controller::Actions::quit, false },
};
} // namespace

// Each row brings one spacing with it. Three rows with thumbnails, a spacing of 8 and margins of
// 27 and 32 give (96 + 8) * 3 + 59 = 371, before the cap at maximumHeight. A negative count is
// treated as zero.
int Controller::contentHeight(int itemCount, bool thumbnailsDisabled, qreal interItemSpacing, const Margins& margins)
{
    const qreal rowHeight = thumbnailsDisabled ? 68 : 96;
    const qreal rowsHeight = (rowHeight + interItemSpacing) * std::max(0, itemCount);
    // The empty state leaves out the bottom margin, because the statistics bar that would fill it
    // is hidden then.
    const qreal height = rowsHeight != 0 ? margins.top + rowsHeight + margins.bottom : margins.top + emptyHeight;
    return int(std::min<qreal>(height, maximumHeight));
}

Controller::ZRStatusBarItemPopoverContentViewController(ZRProgressManager& hub, ZRDownloadsController& controller,
    Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_controller(controller)
    , m_actions(std::move(actions))
{
    viewDidLoad();
}

Controller::~ZRStatusBarItemPopoverContentViewController() { m_hub.removeLinkProcessingProgressObserver(this); }

void Controller::viewDidLoad()
{
    setAccessibleName(Localized("Trovik"));
    // The whole content takes dropped links, wherever they land.
    auto* root = new ZRLinkAcceptingView(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root);

    // The manager fills the collection view and, further down, the statistics label; both widgets
    // belong to root and are only handed to it.
    m_queueManager = new ZRSimpleRowQueueManager(m_hub, m_controller, {}, this);
    m_collectionView = new ZRCollectionView(root);
    m_queueManager->setCollectionView(m_collectionView);
    auto* statistics = new QLabel(root);
    statistics->setAlignment(Qt::AlignCenter);
    statistics->setObjectName(QStringLiteral("statisticsLabel"));

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTopBar(root));
    layout->addWidget(m_collectionView, 1);
    // The rows and the empty view have the same stretch and are shown in turn, so whichever is
    // visible takes all the height between the bars.
    layout->addWidget(makeNoDownloadsView(root), 1);
    m_statisticsBar = makeStatisticsBar(root, statistics);
    layout->addWidget(m_statisticsBar);
    m_queueManager->setStatisticsLabel(statistics);

    m_menu = new QMenu(this);
    // Built anew before each opening, so the debug entries follow the mode of that moment. The
    // direct call below fills the menu before its first opening.
    connect(m_menu, &QMenu::aboutToShow, this, &Controller::rebuildMenu);
    rebuildMenu();
    // makeTopBar creates the button, so this has to come after the top bar is in the layout.
    m_menuButton->setMenu(m_menu);

    updateNoDownloadsView();
    // Rows without thumbnails are lower: the popover follows at once.
    ZRNotificationCenter::defaultCenter().addObserver(this, ZRApplicationPreferences::thumbnailsDisabledDidChangeNotification,
        [this](const ZRNotification&) { updateContentSize(); });
    m_hub.addLinkProcessingProgressObserver(this);
    m_hub.addQueueStateObserver(this);

    // One full-width column; margins of half a spacing above and below, so the rows fill the
    // height the size formula gives them.
    ZRQueueManagerBase::Layout* grid = m_queueManager->layout();
    grid->maximumNumberOfColumns = 1;
    // With a line spacing of 8, three rows have two gaps of 8 between them and 4 at each end, 24
    // in all, which is one spacing per row.
    const qreal halfSpacing = grid->minimumLineSpacing / 2;
    grid->margins = QMarginsF(8, halfSpacing, 8, halfSpacing);
    // The column count and margins were changed directly in the layout object, so it has to be
    // told before the size is computed.
    grid->invalidateLayout();
    updateContentSize();
}

QWidget* Controller::makeTopBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    // The same number is the top term in contentHeight.
    bar->setFixedHeight(margins().top);

    m_linkProcessingIndicatorView = new QWidget(bar);
    m_linkProcessingProgressView = new ZRDownloadCollectionViewItemProgressIndicator(m_linkProcessingIndicatorView);
    m_linkProcessingLabel = new QLabel(Localized("Loading links…"), m_linkProcessingIndicatorView);
    auto* indicatorRow = new QHBoxLayout(m_linkProcessingIndicatorView);
    indicatorRow->setContentsMargins(0, 0, 0, 0);
    indicatorRow->addWidget(m_linkProcessingProgressView);
    indicatorRow->addWidget(m_linkProcessingLabel);
    // Stays hidden until linkProcessingDidBegin fades it in.
    m_linkProcessingIndicatorView->hide();

    m_menuButton = new QToolButton(bar);
    m_menuButton->setIcon(ZRSystemImage::icon(QStringLiteral("ellipsis")));
    // Where the icon theme has no symbol for it, the button shows a large ellipsis.
    m_menuButton->setText(QStringLiteral("•••"));
    m_menuButton->setAccessibleName(Localized("Actions"));
    m_menuButton->setToolTip(Localized("Actions"));
    m_menuButton->setAutoRaise(true);
    // A press anywhere on the button opens the menu, so the style sheet below can drop the arrow.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The accent colour, a quarter darker, as the button's tint.
    QPalette tint = m_menuButton->palette();
    // darker(133) divides the colour's brightness value by 1.33, so 200 becomes about 150.
    tint.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::Highlight).darker(133));
    m_menuButton->setPalette(tint);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, isNewerLook() ? 8 : 4, 0);
    row->addWidget(m_linkProcessingIndicatorView);
    // Keeps the menu button at the right edge, also while the indicator is hidden.
    row->addStretch();
    row->addWidget(m_menuButton);
    return bar;
}

QWidget* Controller::makeNoDownloadsView(QWidget* parent)
{
    m_noDownloadsView = new QWidget(parent);
    m_noDownloadsImageView = new QLabel(m_noDownloadsView);
    m_noDownloadsImageView->setAlignment(Qt::AlignCenter);
    // The application's own icon is the fallback where the theme lacks the outline.
    m_noDownloadsImageView->setPixmap(QIcon::fromTheme(QStringLiteral("TrovikIconOutline"), ZRApplicationIcon()).pixmap(64, 64));
    auto* text = new QLabel(Localized("No downloads. Drop links here or add them from the clipboard."), m_noDownloadsView);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    auto* column = new QVBoxLayout(m_noDownloadsView);
    column->setContentsMargins(24, 8, 24, 24);
    // This stretch and the one at the end share the spare height, which centres the picture and
    // text.
    column->addStretch();
    column->addWidget(m_noDownloadsImageView);
    column->addWidget(text);
    column->addStretch();
    return m_noDownloadsView;
}

// The older look puts the label straight into a bar of fixed height; the newer one wraps it in a
// rounded pill with 7 pixels free above and below.
QWidget* Controller::makeStatisticsBar(QWidget* parent, QLabel* statistics)
{
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    if (!isNewerLook()) {
        bar->setFixedHeight(margins().bottom);
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(statistics);
        return bar;
    }
    auto* pill = new ZRGlassEffectView(bar);
    pill->setFixedHeight(statisticsPillHeight);
    // A radius of half the height, 14 for a pill of 28, makes the ends full half circles.
    pill->setCornerRadius(statisticsPillHeight / 2.0);
    pill->setContentView(statistics);
    row->setContentsMargins(10, 7, 10, 7);
    row->addWidget(pill);
    // The 14 is the two margins of 7, giving 42, the same as margins().bottom on this look.
    bar->setFixedHeight(statisticsPillHeight + 14);
    return bar;
}

// Top and bottom are the heights of the top bar and the statistics bar, not free space around the
// content.
Controller::Margins Controller::margins() const
{
    if (isNewerLook())
        return { 29, statisticsPillHeight + 14 };
    return { 27, 32 };
}

// Sizes the popover for the rows now in the collection view and swaps between the rows and the
// empty view. Without an enclosing popover the widget resizes itself instead.
void Controller::updateContentSize()
{
    ZRQueueManagerBase::Layout* grid = m_queueManager->layout();
    // An item height of zero or less means the layout has no usable row size yet, so it is made to
    // work one out.
    if (m_collectionView->metrics().itemSize.height() <= 0)
        grid->invalidateLayout();
    const int items = m_collectionView->numberOfItems();
    const int height = contentHeight(items, ZRApplicationPreferences::disableThumbnails.get(), grid->minimumInterItemSpacing, margins());
    m_noDownloadsView->setHidden(items != 0);
    m_collectionView->setVisible(items != 0);
    m_statisticsBar->setVisible(items != 0);
    if (!enclosingPopover) {
        resize(contentWidth, height);
        return;
    }
    // Animation is switched on here, but setContentSize still resizes at once while the popover is
    // hidden.
    enclosingPopover->animates = true;
    enclosingPopover->setContentSize(QSize(contentWidth, height));
}

// Judges emptiness by the controller's downloads, where updateContentSize goes by the collection
// view's items. It changes visibility only, not the size.
void Controller::updateNoDownloadsView()
{
    const bool empty = m_controller.downloaders().isEmpty();
    m_noDownloadsView->setHidden(!empty);
    m_collectionView->setVisible(!empty);
    m_statisticsBar->setVisible(!empty);
}

void Controller::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The row count or the thumbnail setting may differ from the last showing, so the height is
    // computed again.
    updateContentSize();
}

void Controller::rebuildMenu()
{
    m_menu->clear();
    for (const MenuEntry& entry : menuEntries) {
        if (!entry.title) {
            m_menu->addSeparator();
            continue;
        }
        const auto action = entry.action;
        const bool closes = entry.closesPopover;
        // The callback is looked up in m_actions when the item is triggered, not when the menu is
        // built. Only the member pointer and the flag are captured, by value, along with this.
        const std::function<void()> handler = action ? std::function<void()>([this, action, closes] { run(m_actions.*action, closes); })
                                                     : std::function<void()>([this] {
                                                           run([] { HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html")); }, true);
                                                       });
        ZRMenuAdditions::addItem(m_menu, Localized(entry.title), handler, QString::fromLatin1(entry.systemImage));
    }
    if (ZRAppSetup::isRunningInDebugMode())
        addDebugMenu();
}

void Controller::addDebugMenu()
{
    const QList<QAction*> items = m_menu->actions();
    // With Support, About and Quit at the end, the debug group goes in before Support. A menu of
    // fewer than three items leaves this null, and insertActions then appends.
    QAction* before = items.size() >= 3 ? items[items.size() - 3] : nullptr;
    // The submenu of the last opening goes with it; clearing the menu only drops its item.
    delete m_debugMenu;
    QMenu* debug = ZRDebugLogMenu::createDebugMenu(m_menu);
    m_debugMenu = debug;
    QAction* leading = new QAction(m_menu);
    leading->setSeparator(true);
    QAction* trailing = new QAction(m_menu);
    trailing->setSeparator(true);
    m_menu->insertActions(before, { leading, debug->menuAction(), trailing });
}

// Closes first, so that a window opened by the action does not come up while the popover is still
// there. An action that was never set is skipped, since calling an empty std::function would
// throw.
void Controller::run(const std::function<void()>& action, bool closesPopover)
{
    if (closesPopover && enclosingPopover)
        enclosingPopover->close();
    if (action)
        action();
}

void Controller::queueDidAddDownloader(ZRDownloader*)
{
    // Both calls set the visibility of the same three views; the one based on the controller's
    // downloads comes last and decides.
    updateContentSize();
    updateNoDownloadsView();
}

void Controller::queueDidRemoveDownloader(ZRDownloader*)
{
    // Same order as for an added download, so the controller's list has the last word here too.
    updateContentSize();
    updateNoDownloadsView();
}

// Starts four effects that linkProcessingDidEnd stops one by one; an effect added here needs its
// counterpart there. The empty view's picture pulses as well, which shows only while there are no
// downloads.
void Controller::linkProcessingDidBegin()
{
    ZRViewAnimation::of(m_linkProcessingIndicatorView)->showWithFadeIn();
    ZRViewAnimation::of(m_linkProcessingLabel)->startPulsing();
    ZRViewAnimation::of(m_noDownloadsImageView)->startPulsing();
    m_linkProcessingProgressView->startAnimation();
}

// The processed links are not looked at: new rows reach this view through queueDidAddDownloader.
void Controller::linkProcessingDidEnd(const QList<ZRProcessedURL>&)
{
    ZRViewAnimation::of(m_linkProcessingIndicatorView)->hideWithFadeOut();
    ZRViewAnimation::of(m_linkProcessingLabel)->stopPulsing();
    ZRViewAnimation::of(m_noDownloadsImageView)->stopPulsing();
    m_linkProcessingProgressView->stopAnimation();
}
