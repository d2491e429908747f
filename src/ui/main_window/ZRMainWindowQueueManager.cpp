/*
 * Keeps the main window, the dock, the touch bar and the power assertions in step with the
 * download queue. The overrides react to events from the hub and the engine, and read the engine's
 * counts afresh instead of keeping their own. setOutlets has to run before awakeFromNib, which
 * does its set-up once and lets _showTableView choose between drop zone and grid. Whatever touches
 * the desktop goes through services(), and delayed work goes through its after().
 */
#include "ZRMainWindowQueueManager.h"

#include "ZRDropZoneView.h"
#include "ZRMainWindowQueueServices.h"
#include "ZRProgressManager.h"
#include "ZRQueueManagerBaseLayout.h"
#include "ZRTouchBarController.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPowerAssertion.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {
// Fully shown: visible and not half-way through a fade.
bool isFullyShown(const QWidget* view)
{
    // isHidden() is about the view's own state: a grid inside a window that is not on screen yet
    // still counts as shown, which isVisible() would deny.
    if (view->isHidden())
        return false;
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(view->graphicsEffect());
    return !effect || effect->opacity() == 1.0;
}

QString titleOf(const ZRDownloader* downloader)
{
    // The URL stands in only when no title is set; a title that is set but empty is used as it is.
    return downloader->metadata().title.value_or(downloader->url().toDisplayString());
}

// Screen readers read an alert with the view's new description.
void announce(QWidget* view, const QString& text)
{
    if (!view)
        return;
    // The event carries no text of its own, so the description has to be in place before it is
    // sent.
    view->setAccessibleDescription(text);
    QAccessibleEvent event(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
} // namespace

ZRMainWindowQueueManager::ZRMainWindowQueueManager(QObject* parent)
    : ZRMainWindowQueueManager(ZRProgressManager::shared(), ZRDownloadsController::shared(), {}, nullptr, parent)
{
}

namespace {
// The buttons beside the statistics line reach the application through the services, read at
// each press like the controller's own.
ZRQueueManagerBase::Hooks withServiceActions(ZRQueueManagerBase::Hooks hooks, ZRMainWindowQueueServices* custom)
{
    // Captures the pointer by value, so a custom services object must outlive the hooks. With
    // null, the shared object is looked up at each press, and one installed later is used.
    const auto services = [custom]() -> ZRMainWindowQueueServices& { return custom ? *custom : ZRMainWindowQueueServices::shared(); };
    if (!hooks.handlePasteboardContent)
        hooks.handlePasteboardContent = [services](const QMimeData* content) { return services().handlePasteboardContent(content); };
    if (!hooks.openURLsSheet)
        hooks.openURLsSheet = [services] { services().openURLsSheet(); };
    if (!hooks.openHistory)
        hooks.openHistory = [services] { services().openHistory(); };
    if (!hooks.openUserGuidedExtraction)
        hooks.openUserGuidedExtraction = [services] { services().openUserGuidedExtraction(); };
    return hooks;
}
} // namespace

// The base is built before m_customServices exists, which is why the hooks get the `services`
// parameter and not the services() method. The manager does not own `services`.
ZRMainWindowQueueManager::ZRMainWindowQueueManager(ZRProgressManager& hub, ZRDownloadsController& controller, Hooks hooks,
    ZRMainWindowQueueServices* services, QObject* parent)
    : ZRQueueManagerBase(hub, controller,
          withServiceActions(std::move(hooks), services), parent)
    , m_hub(hub)
    , m_engine(controller)
    , m_customServices(services)
{
    m_hub.addLinkProcessingProgressObserver(this);
    // Releases the assertions when the application quits, even if this manager is destroyed later;
    // the destructor then finds an empty list.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ZRMainWindowQueueManager::cancelPowerAssertions);
}

ZRMainWindowQueueManager::~ZRMainWindowQueueManager()
{
    cancelPowerAssertions();
    // m_hub is a reference, so the hub has to outlive this manager.
    m_hub.removeLinkProcessingProgressObserver(this);
}

ZRMainWindowQueueServices& ZRMainWindowQueueManager::services() const
{
    return m_customServices ? *m_customServices : ZRMainWindowQueueServices::shared();
}

// Takes no ownership. Apart from the collection view, which goes to the base, each outlet is kept
// in a QPointer that turns null with its widget, so test it before use.
void ZRMainWindowQueueManager::setOutlets(const Outlets& outlets)
{
    m_window = outlets.window;
    m_supportButton = outlets.supportButton;
    m_loadingIndicatorLabel = outlets.loadingIndicatorLabel;
    m_loadingIndicatorView = outlets.loadingIndicatorView;
    m_windowLoadingIndicatorView = outlets.windowLoadingIndicatorView;
    m_canvas = outlets.canvas;
    setCollectionView(outlets.collectionView);
}

// A second call returns at once, so an indicator connected after the first one would get neither
// the cursor nor the event filter.
void ZRMainWindowQueueManager::awakeFromNib()
{
    if (m_didWakeFromNib)
        return;
    m_didWakeFromNib = true;
    if (Layout* grid = layout())
        grid->maximumNumberOfColumns = 10;
    updateTouchBarControls();
    // Links may already be in process by now, and their begin event is not repeated, so the engine
    // is asked.
    if (m_engine.isProcessingLinks())
        setLoadingIndicatorVisible(true);
    else if (m_windowLoadingIndicatorView)
        m_windowLoadingIndicatorView->hide();
    if (m_windowLoadingIndicatorView) {
        // A click anywhere on the indicator explains it.
        m_windowLoadingIndicatorView->setCursor(Qt::PointingHandCursor);
        m_windowLoadingIndicatorView->installEventFilter(this);
    }
    // Only a first choice: with downloads in the queue, _showTableView moves the focus on to the
    // grid.
    if (m_canvas)
        m_canvas->setFocus();
    _showTableView();
}

bool ZRMainWindowQueueManager::eventFilter(QObject* watched, QEvent* event)
{
    // The release is not swallowed; the base still decides what becomes of the event.
    if (watched == m_windowLoadingIndicatorView && event->type() == QEvent::MouseButtonRelease)
        showLoadingPopover();
    return ZRQueueManagerBase::eventFilter(watched, event);
}

// Chooses by the engine's count. A grid that is half-way through fading out is not fully shown and
// not fading in, so a new download turns it round; a fully shown grid is not animated again.
void ZRMainWindowQueueManager::_showTableView()
{
    ZRCollectionView* grid = collectionView();
    if (!m_canvas || !grid)
        return;
    if (m_engine.numberOfDownloaders() == 0) {
        m_canvas->setMode(PTDropZoneView::Mode::Empty);
        ZRViewAnimation::of(grid)->hideWithFadeOut();
        return;
    }
    m_canvas->setMode(PTDropZoneView::Mode::Overlay);
    // Every added download comes here; one already fading in is left to finish.
    if (ZRViewAnimation* animation = ZRViewAnimation::of(grid); !isFullyShown(grid) && !animation->isFadingIn())
        animation->showWithFadeIn();
    grid->setFocus();
}

void ZRMainWindowQueueManager::showDropZone(bool fadeGridIn)
{
    ZRCollectionView* grid = collectionView();
    if (!m_canvas || !grid)
        return;
    m_canvas->setMode(PTDropZoneView::Mode::Empty);
    if (fadeGridIn) {
        ZRViewAnimation::of(grid)->showWithFadeIn();
    } else {
        // The focus moves to the canvas because the grid that may hold it is on its way out.
        ZRViewAnimation::of(grid)->hideWithFadeOut();
        m_canvas->setFocus();
    }
}

void ZRMainWindowQueueManager::queueDidAddDownloader(ZRDownloader* downloader)
{
    if (!collectionView()) {
        ZRQueueManagerBase::queueDidAddDownloader(downloader);
        return;
    }
    _showTableView();
    ZRQueueManagerBase::queueDidAddDownloader(downloader);
    announce(collectionView(), Localized("Download %1 was added to the queue.").arg(titleOf(downloader)));
    updateTouchBarControls();
}

void ZRMainWindowQueueManager::queueDidRemoveDownloader(ZRDownloader* downloader)
{
    ZRQueueManagerBase::queueDidRemoveDownloader(downloader);
    // A download removed while it runs never reports its end.
    stopPowerAssertions(downloader);
    // Clearing the finished downloads must not leave Clear enabled.
    updateTouchBarControls();
    // The count is read when the timer fires, not now. If the last download is removed and another
    // is added within 0.25 seconds, the check finds 1 and the grid stays.
    services().after(emptyQueueCheckDelay, this, [this] {
        if (m_engine.numberOfDownloaders() == 0)
            showDropZone(false);
    });
}

void ZRMainWindowQueueManager::downloaderDidBegin(ZRDownloader* downloader)
{
    announce(m_window, Localized("Download of %1 did begin.").arg(titleOf(downloader)));
    sortAfterStateChange();
    // Runs the override below, so the dock badge is renewed too.
    updateStatisticsLabel();
    updateTouchBarControls();
    services().setDockProgress(m_engine.progressValue());
    // Each begin holds its own assertion, also for a download that began before.
    QString description;
    // The temporary QDebug writes into `description` and is flushed at the end of this statement,
    // so the text is complete when the assertion is created.
    QDebug(&description).nospace() << downloader;
    // Without an assertion the download simply goes on; nothing is stored, so there is nothing to
    // stop later.
    if (std::unique_ptr<ZRPowerAssertion> assertion
        = ZRPowerAssertion::create(QStringLiteral("ZRDownloadInProgress: ") + description, 0.0)) {
        assertion->download = downloader;
        m_powerAssertions.push_back(std::move(assertion));
    }
}

void ZRMainWindowQueueManager::stopPowerAssertions(const ZRDownloader* downloader)
{
    // An assertion whose download is gone can never be matched again, so it goes too.
    std::erase_if(m_powerAssertions, [downloader](const std::unique_ptr<ZRPowerAssertion>& assertion) {
        // With assertions for A, A, B and a vanished download, a call for A keeps only B's. Each
        // entry is tested once, so stop() runs once for each one dropped.
        if (assertion->download && assertion->download != downloader)
            return false;
        assertion->stop();
        return true;
    });
}

void ZRMainWindowQueueManager::cancelPowerAssertions()
{
    for (const std::unique_ptr<ZRPowerAssertion>& assertion : m_powerAssertions)
        assertion->stop();
    m_powerAssertions.clear();
}

void ZRMainWindowQueueManager::downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress& progress)
{
    ZRQueueManagerBase::downloaderDidUpdateProgress(downloader, progress);
    // The hub's default hook answers false, so the dock is left alone here unless a delegate is
    // reported.
    if (m_hub.hooks().applicationDelegateExists && m_hub.hooks().applicationDelegateExists())
        services().setDockProgress(m_engine.progressValue());
}

void ZRMainWindowQueueManager::updateStatisticsLabel()
{
    ZRQueueManagerBase::updateStatisticsLabel();
    const int finished = m_engine.numberOfFinishedDownloaders();
    // With 3 finished the badge reads 3; with 0 it is hidden instead of reading 0. The explicit
    // optional gives both branches a common type.
    services().setDockBadge(finished > 0 ? std::optional<qint64>(finished) : std::nullopt);
}

void ZRMainWindowQueueManager::updateTouchBarControls()
{
    ZRTouchBar* touchBar = services().touchBar();
    if (!touchBar)
        return;
    // The engine's counts: this runs for every download added, thousands at once.
    if (ZRTouchBarControl* clear = touchBar->control(ZRTouchBarController::clearIdentifier); clear && clear->kind() == ZRTouchBarControl::Kind::Button)
        clear->setEnabled(m_engine.numberOfFinishedDownloaders() > 0);
    ZRTouchBarControl* startPauseStop = touchBar->control(ZRTouchBarController::startPauseStopIdentifier);
    // Segments 0 and 1 are both written below, hence the minimum of two.
    if (!startPauseStop || startPauseStop->kind() != ZRTouchBarControl::Kind::SegmentedControl || startPauseStop->segmentCount() < 2)
        return;
    const int waiting = m_engine.numberOfWaitingDownloaders();
    const int running = m_engine.numberOfActiveDownloaders();
    // With 0 running and 3 waiting, the first segment shows play and is enabled while the second
    // is disabled. With 2 running, it shows pause and both are enabled. With neither, both are
    // disabled.
    ZRTouchBarControl::Segment& start = startPauseStop->segment(0);
    start.imageName = running == 0 ? QStringLiteral("PlayTouchBar") : QStringLiteral("PauseTouchBar");
    start.isEnabled = running > 0 || waiting > 0;
    startPauseStop->segment(1).isEnabled = running > 0;
}
