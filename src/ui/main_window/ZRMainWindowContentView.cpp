#include "ZRMainWindowContentView.h"

#include "ZRDropZoneView.h"
#include "ZRMainWindowQueueManager.h"
#include "ZRMainWindowQueueServices.h"

#include "ZRCore/ZRLocalization.h"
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
    layout->addWidget(statistics);

    ZRMainWindowQueueManager::Outlets outlets;
    outlets.window = window();
    outlets.supportButton = support;
    outlets.loadingIndicatorLabel = indicatorLabel;
    outlets.loadingIndicatorView = spinner;
    outlets.windowLoadingIndicatorView = indicator;
    outlets.canvas = m_canvas;
    outlets.collectionView = m_grid;
    manager->setOutlets(outlets);
    manager->setStatisticsLabel(statistics);
    manager->awakeFromNib();
}
