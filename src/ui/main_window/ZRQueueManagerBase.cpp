/*
 * Keeps a sorted list of downloads in step with the engine's queue and shows it in a collection
 * view. The hub's callbacks enter through the queueDid and downloaderDid methods, which change
 * m_downloaders first and then tell the view which indexes are affected. Two single-shot timers
 * share the load: one delays the statistics text, the other gathers progress reports into one
 * sort. The view, label, button and blur are weakly held and may be absent, so each use is
 * preceded by a null test.
 */
#include "ZRQueueManagerBase.h"

#include "ZRProgressManager.h"
#include "ZRQueueManagerBaseLayout.h"
#include "ZRQueueSortOrder.h"
#include "table_view/ZRDownloadCollectionViewItem.h"

#include "Platform/SystemVersion.h"
#include "PlomtideUI/PTNotificationNames.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

ZRQueueManagerBase::ZRQueueManagerBase(QObject* parent)
    : ZRQueueManagerBase(ZRProgressManager::shared(), ZRDownloadsController::shared(), {}, parent)
{
}

ZRQueueManagerBase::ZRQueueManagerBase(ZRProgressManager& hub, ZRDownloadsController& controller, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_controller(controller)
    , m_hooks(std::move(hooks))
{
    // Empty hooks are filled before anything else runs, because now() calls the clock without a
    // test and an empty std::function would throw.
    if (!m_hooks.clock)
        m_hooks.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_hooks.makeRow)
        m_hooks.makeRow = [](QWidget* parent) -> QWidget* { return new ZRDownloadCollectionViewItem(parent); };
    if (!m_hooks.bindRow) {
        m_hooks.bindRow = [](QWidget* row, ZRDownloader* downloader) {
            // A caller may supply its own makeRow and leave bindRow at the default; a row of
            // another type is then left unbound.
            if (auto* item = qobject_cast<ZRDownloadCollectionViewItem*>(row)) {
                // A row widget can be bound to one download after another, so what it held is
                // cleared before the new download is set.
                item->prepareForReuse();
                item->setDownloader(downloader);
            }
        };
    }
    // Counts as an update, so a state change in the first 500 ms waits for the timer instead of
    // refreshing the text at once.
    m_lastStatisticsUpdate = now();
    m_statisticsTimer.setSingleShot(true);
    connect(&m_statisticsTimer, &QTimer::timeout, this, [this] { updateStatisticsLabel(); });
    m_rowAnimationTimer.setSingleShot(true);
    m_rowAnimationTimer.setInterval(coalescedSortMilliseconds);
    connect(&m_rowAnimationTimer, &QTimer::timeout, this, [this] { sortDownloaders(true); });
    ZRNotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ZRQueueOrderingDidChange"),
        [this](const ZRNotification&) { sortDownloaders(true); });
    // Registration comes before the existing queue is copied. The contains test in the loop keeps
    // a download from being mirrored and observed twice, since the hub has no duplicate check for
    // download observers.
    m_hub.addQueueStateObserver(this);
    // The saved queue is restored before any view exists, so its downloads never reach the
    // add callback; they are mirrored as if they had just been added.
    for (ZRDownloader* downloader : m_controller.downloaders())
        if (!m_downloaders.contains(downloader))
            ZRQueueManagerBase::queueDidAddDownloader(downloader);
}

ZRQueueManagerBase::~ZRQueueManagerBase()
{
    m_rowAnimationTimer.stop();
    // A view that outlives its manager must not ask it for rows any more.
    if (m_collectionView)
        m_collectionView->setDataSource(nullptr);
}

QDateTime ZRQueueManagerBase::now() const { return m_hooks.clock(); }

void ZRQueueManagerBase::setCollectionView(ZRCollectionView* collectionView)
{
    // The first view stays for good: a null or second view is ignored, which also keeps the scroll
    // connection from being made twice.
    if (m_collectionView || !collectionView)
        return;
    m_collectionView = collectionView;
    m_layout = std::make_unique<Layout>(collectionView);
    if (m_hooks.makeRow)
        collectionView->registerItemFactory(m_hooks.makeRow);
    collectionView->setDataSource(this);
    // The layout measured itself when it was constructed, before this manager was the data source.
    // Item width depends on the item count, so it is measured again here.
    m_layout->invalidateLayout();
    connect(collectionView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_titleBarBlurView)
            return;
        // The content starts one inset below the title bar; the blur fades in over that inset.
        const double inset = Platform::SystemVersion::isAtLeast(26) ? 28 : 22;
        // With an inset of 22, scroll value 0 gives a visible top of -22 and hides the blur, 11
        // gives -11 and half opacity, and 22 or more gives full opacity.
        const std::optional<double> opacity = titleBarBlurOpacity(value - inset, inset);
        m_titleBarBlurView->setVisible(opacity.has_value());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_titleBarBlurView->graphicsEffect());
        // Made on the first scroll and found again afterwards; setGraphicsEffect hands ownership
        // to the view and replaces an effect of another type.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_titleBarBlurView);
            m_titleBarBlurView->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity.value_or(0));
    });
}

void ZRQueueManagerBase::setStatisticsLabel(QLabel* label)
{
    m_statisticsLabel = label;
    if (!label)
        return;
    const auto colour = [label] {
        QPalette palette = label->palette();
        QColor text = palette.color(QPalette::WindowText);
        // An absolute alpha, not a factor, so running this again after each appearance change does
        // not fade the text further.
        text.setAlphaF(0.75f);
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    };
    colour();
    ZRNotificationCenter::defaultCenter().addObserver(label, PTNotificationNames::AppearanceSettingsDidChange,
        [colour](const ZRNotification&) { colour(); });
    updateStatisticsLabel();
}

void ZRQueueManagerBase::setLoadFromPasteboardButton(QWidget* button)
{
    m_loadFromPasteboardButton = button;
    if (!button)
        return;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ZRQueueManagerBase::pasteboardDidChange);
    // Some platforms do not report clipboard changes made while another application is in front,
    // so the button is brought up to date on activation too.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            pasteboardDidChange();
    });
    pasteboardDidChange();
}

void ZRQueueManagerBase::setTitleBarBlurView(QWidget* view)
{
    m_titleBarBlurView = view;
}

void ZRQueueManagerBase::updateStatisticsLabel()
{
    if (!m_statisticsLabel)
        return;
    const QString text = m_controller.downloaderStatistics(false);
    ZRLog(QStringLiteral("Updating stats to ") + text);
    ZRViewAnimation::of(m_statisticsLabel)->setText(text);
    // The text is current now, so the interval starts afresh and a pending delayed update is
    // dropped. Without a label neither happens.
    m_lastStatisticsUpdate = now();
    m_statisticsTimer.stop();
}

void ZRQueueManagerBase::sortDownloaders(bool applyTableAnimation)
{
    // A full sort also settles what a waiting progress sort would have done.
    m_rowAnimationTimer.stop();
    const QList<ZRDownloader*> oldOrder = m_downloaders;
    m_downloaders = ZRQueueSortOrder::sorted(m_downloaders, ZRQueueSortOrder::storedCriterion(),
        ZRQueueSortOrder::storedDirectionIsDescending(), m_controller);
    // Without this step the list changes but the view is not told, and visible rows keep their
    // downloads until they are bound again.
    if (applyTableAnimation)
        this->applyTableAnimation(oldOrder);
    Q_EMIT downloadersSorted(oldOrder != m_downloaders);
}

// Rows are bound again in place where the download at a position changed; nothing moves.
void ZRQueueManagerBase::applyTableAnimation(const QList<ZRDownloader*>& oldOrder)
{
    if (!m_collectionView || oldOrder == m_downloaders)
        return;
    // Sorting only rearranges, so the item count stays the same and rebinding is enough. Going
    // from A, B, C to B, A, C reloads indexes 0 and 1.
    QList<int> changed;
    for (int i = 0; i < int(oldOrder.size()) && i < int(m_downloaders.size()); ++i)
        if (oldOrder[i] != m_downloaders[i])
            changed.append(i);
    m_collectionView->reloadItems(changed);
}

void ZRQueueManagerBase::performCoalescedProgressSort()
{
    // A running timer is not restarted: steady progress reports would otherwise postpone the sort
    // for ever. The first report starts the 250 ms and later ones join it.
    if (!m_rowAnimationTimer.isActive())
        m_rowAnimationTimer.start();
}

void ZRQueueManagerBase::queueDidAddDownloader(ZRDownloader* downloader)
{
    // The mirror is sorted already: placing the new download is what re-sorting would do, at a
    // fraction of the cost while thousands arrive at once.
    const qsizetype position = ZRQueueSortOrder::insertionIndex(m_downloaders, downloader,
        ZRQueueSortOrder::storedCriterion(), ZRQueueSortOrder::storedDirectionIsDescending(), m_controller);
    // The list grows before the view hears of it, because the view reads the count and the rows
    // back through numberOfItems() and configureItem(). The statistics timer below is cut short to
    // zero if it was waiting longer, and left alone if it is already due.
    m_downloaders.insert(position, downloader);
    // Links come in batches of thousands: the line counts them once, when the batch is in.
    if (!m_statisticsTimer.isActive() || m_statisticsTimer.remainingTime() > 0)
        m_statisticsTimer.start(0);
    if (m_collectionView) {
        m_collectionView->insertItems({ int(position) });
        m_layout->invalidateLayout();
    }
    m_hub.addDownloaderProgressObserver(this, downloader);
}

void ZRQueueManagerBase::queueDidRemoveDownloader(ZRDownloader* downloader)
{
    // The index is taken before the removal because the view needs the old position. A download
    // that is not listed is ignored, so a repeated removal changes nothing.
    const qsizetype index = m_downloaders.indexOf(downloader);
    if (index < 0)
        return;
    m_downloaders.removeAt(index);
    if (m_collectionView) {
        m_collectionView->deleteItems({ int(index) });
        m_layout->invalidateLayout();
    }
    updateStatisticsLabel();
    // Balances the registration made in queueDidAddDownloader().
    m_hub.removeDownloaderProgressObserver(this, downloader);
}

void ZRQueueManagerBase::downloaderDidBegin(ZRDownloader*)
{
    sortAfterStateChange();
    updateStatisticsLabel();
}

void ZRQueueManagerBase::downloaderDidFinish(ZRDownloader*)
{
    sortAfterStateChange();
    updateStatisticsLabel();
}

void ZRQueueManagerBase::sortAfterStateChange()
{
    // The queue's own order does not depend on a download's state: thousands of short
    // downloads starting and ending need no sort each.
    if (ZRQueueSortOrder::storedCriterion() != ZRQueueSortOrder::Criterion::QueueOrder)
        sortDownloaders(true);
}

void ZRQueueManagerBase::downloaderDidUpdateProgress(ZRDownloader*, const ZRDownloader::Progress&)
{
    if (ZRQueueSortOrder::storedCriterion() == ZRQueueSortOrder::Criterion::Progress)
        performCoalescedProgressSort();
}

void ZRQueueManagerBase::downloaderDidUpdateState(ZRDownloader*, ZRDownloader::State)
{
    // A state change can move a download to another progress group, for instance from waiting to
    // running, even when its fraction stays the same.
    if (ZRQueueSortOrder::storedCriterion() == ZRQueueSortOrder::Criterion::Progress)
        performCoalescedProgressSort();
    // If the last update was 200 ms ago, the timer is set to the remaining 300 ms. A clock that
    // was set back gives a negative value, which is treated as 0 so that the wait never exceeds
    // 500 ms.
    const qint64 sinceLast = m_lastStatisticsUpdate.msecsTo(now());
    if (sinceLast >= statisticsIntervalMilliseconds)
        updateStatisticsLabel();
    else if (!m_statisticsTimer.isActive())
        // The last change of a burst is shown when the half second is over, never left out.
        m_statisticsTimer.start(int(statisticsIntervalMilliseconds - qMax<qint64>(0, sinceLast)));
}

int ZRQueueManagerBase::numberOfItems(const ZRCollectionView*) const
{
    return int(m_downloaders.size());
}

void ZRQueueManagerBase::configureItem(ZRCollectionView*, QWidget* item, int index)
{
    // An index outside the list leaves the row as it is.
    if (m_hooks.bindRow && index >= 0 && index < m_downloaders.size())
        m_hooks.bindRow(item, m_downloaders[index]);
}

bool ZRQueueManagerBase::isFinishedWithoutError(int index) const
{
    if (index < 0 || index >= m_downloaders.size())
        return false;
    const ZRDownloader* downloader = m_downloaders[index];
    // A failed download also ends in the Finished state; only the error tells the two apart.
    return downloader->state() == ZRDownloader::State::Finished && !downloader->error();
}

bool ZRQueueManagerBase::canDragItems(const QList<int>& indexes) const
{
    // One unfinished or failed download blocks the whole drag; an empty selection passes.
    return std::all_of(indexes.begin(), indexes.end(), [this](int index) { return isFinishedWithoutError(index); });
}

std::optional<QUrl> ZRQueueManagerBase::fileURLForDragging(int index) const
{
    // The first test also checks the range, so it must come before the list is indexed.
    if (!isFinishedWithoutError(index) || !m_downloaders[index]->isFileLocationKnown())
        return std::nullopt;
    return m_downloaders[index]->fileURL();
}

void ZRQueueManagerBase::loadFromPasteboard()
{
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    // Without a handler nothing counts as taken, and the sheet opens instead. The content is
    // passed on as the clipboard gave it, without a null test here.
    const bool took = m_hooks.handlePasteboardContent && m_hooks.handlePasteboardContent(content);
    if (!took && m_hooks.openURLsSheet)
        m_hooks.openURLsSheet();
}

void ZRQueueManagerBase::openHistory()
{
    if (m_hooks.openHistory)
        m_hooks.openHistory();
}

void ZRQueueManagerBase::openUserGuidedExtraction()
{
    if (m_hooks.openUserGuidedExtraction)
        m_hooks.openUserGuidedExtraction();
}

void ZRQueueManagerBase::pasteboardDidChange()
{
    if (!m_loadFromPasteboardButton)
        return;
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    // Only the formats are looked at, so plain text without a link also counts.
    const bool offersLinks = content && (content->hasText() || content->hasUrls());
    m_loadFromPasteboardButton->setToolTip(offersLinks ? Localized("Add From Clipboard") : Localized("Add..."));
}

std::optional<double> ZRQueueManagerBase::titleBarBlurOpacity(double visibleTop, double topInset)
{
    // A zero inset is turned away before it can become a divisor. At exactly -topInset the blur is
    // hidden, so a returned opacity is always above 0.
    if (topInset <= 0 || visibleTop <= -topInset)
        return std::nullopt;
    return std::min(1.0, (topInset + visibleTop) / topInset);
}
