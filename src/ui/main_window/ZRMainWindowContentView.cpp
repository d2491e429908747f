/*
 * Builds the main window's widgets and hands them to the queue controller. The two constructors
 * differ in how they make the controller, then both run build(), which creates the widgets, passes
 * them over as outlets and wakes the controller last. Clicks on the bottom bar go straight to the
 * controller, while the support button calls the shared services.
 */
#include "ZRMainWindowContentView.h"

#include "ZRDropZoneView.h"
#include "ZRMainWindowQueueManager.h"
#include "ZRMainWindowQueueServices.h"

#include "PlomtideUI/PTTooltipButton.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ZRCoreUI/ZRView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

ZRMainWindowContentView::ZRMainWindowContentView(QWidget* parent)
    : QWidget(parent)
{
    build(new ZRMainWindowQueueManager(this));
}

ZRMainWindowContentView::ZRMainWindowContentView(ZRProgressManager& hub, ZRDownloadsController& controller,
    ZRQueueManagerBase::Hooks hooks, ZRMainWindowQueueServices* services, QWidget* parent)
    : QWidget(parent)
{
    build(new ZRMainWindowQueueManager(hub, controller, std::move(hooks), services, this));
}

void ZRMainWindowContentView::build(ZRMainWindowQueueManager* manager)
{
    m_queueManager = manager;

    auto* support = new QToolButton(this);
    support->setText(Localized("Support"));
    support->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    connect(support, &QToolButton::clicked, this, [] { ZRMainWindowQueueServices::shared().showSupport(); });
    m_supportButton = support;

    auto* indicator = new ZRView(this);
    auto* spinner = new QProgressBar(indicator);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(60);
    auto* indicatorLabel = new QLabel(Localized("Loading links…"), indicator);
    auto* indicatorRow = new QHBoxLayout(indicator);
    indicatorRow->setContentsMargins(0, 0, 0, 0);
    indicatorRow->addWidget(spinner);
    indicatorRow->addWidget(indicatorLabel);

    auto* topBar = new QHBoxLayout;
    topBar->addWidget(indicator);
    topBar->addStretch();
    topBar->addWidget(support);

    auto* stack = new QStackedLayout;
    // StackAll shows both pages at once, one over the other. The layout places a widget added
    // later beneath the current one, here the drop zone, so the grid has to be raised by hand
    // after it is added.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_canvas = new ZRDropZoneView(this);
    m_grid = new ZRCollectionView(this);
    stack->addWidget(m_canvas);
    stack->addWidget(m_grid);
    // Over the drop zone: the grid takes its own drops while it shows.
    m_grid->raise();

    auto* statistics = new QLabel(this);
    statistics->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topBar);
    layout->addLayout(stack, 1);
    // makeAccessoryBar() also fills m_loadFromPasteboardButton, so it has to run before that
    // button is handed to the manager below.
    layout->addWidget(makeAccessoryBar(manager, statistics));

    ZRMainWindowQueueManager::Outlets outlets;
    // With a parent given, window() is already the top-level window, even before this view becomes
    // its central widget; without one it is this view itself.
    outlets.window = window();
    outlets.supportButton = support;
    outlets.loadingIndicatorLabel = indicatorLabel;
    // The two similar names differ in extent: this one is the bar alone,
    // windowLoadingIndicatorView the row that holds bar and label.
    outlets.loadingIndicatorView = spinner;
    outlets.windowLoadingIndicatorView = indicator;
    outlets.canvas = m_canvas;
    outlets.collectionView = m_grid;
    manager->setOutlets(outlets);
    manager->setStatisticsLabel(statistics);
    manager->setLoadFromPasteboardButton(m_loadFromPasteboardButton);
    // Comes after the setters, so the manager wakes with its outlets, label and button in place.
    manager->awakeFromNib();
}

// Sets the three button fields as it builds the bar. The statistics label becomes a child of the
// bar when it is added to the row.
QWidget* ZRMainWindowContentView::makeAccessoryBar(ZRMainWindowQueueManager* manager, QLabel* statistics)
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("accessoryView"));
    // Without a theme icon a button shows its title, framed so that it still reads as a button.
    const auto button = [](QToolButton* made, const QString& systemImage, const QString& title) {
        made->setIcon(ZRSystemImage::icon(systemImage));
        // A tool button by default shows its icon alone, so this text appears when the icon is
        // null; the accessible name serves in both cases.
        made->setText(title);
        made->setAccessibleName(title);
        made->setAutoRaise(!made->icon().isNull());
        return made;
    };
    m_loadFromPasteboardButton = button(new PTTooltipButton(bar), QStringLiteral("plus"), Localized("Add"));
    m_historyButton = button(new QToolButton(bar), QStringLiteral("clock.arrow.circlepath"), Localized("History"));
    m_historyButton->setToolTip(Localized("Show History"));
    m_userGuidedExtractionButton = button(new QToolButton(bar), QStringLiteral("safari"), Localized("User-Guided Extraction"));
    m_userGuidedExtractionButton->setToolTip(Localized("Open User-Guided Extraction"));
    connect(m_loadFromPasteboardButton, &QToolButton::clicked, manager, &ZRQueueManagerBase::loadFromPasteboard);
    connect(m_historyButton, &QToolButton::clicked, manager, &ZRQueueManagerBase::openHistory);
    connect(m_userGuidedExtractionButton, &QToolButton::clicked, manager, &ZRQueueManagerBase::openUserGuidedExtraction);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(m_loadFromPasteboardButton);
    row->addWidget(statistics, 1);
    row->addWidget(m_historyButton);
    row->addWidget(m_userGuidedExtractionButton);
    return bar;
}
