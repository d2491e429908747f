/*
 * Keeps the download queue and drives it from event to event. Downloads enter through
 * addDownloaders(), whether recognised from links, restored from the saved file or found by
 * another download, and from then on report their changes to Private, their owner. Private brings
 * the tally and the progress sum up to date, tells the delegate, and books a start pass and a save
 * through the event loop or a timer. The list, the entries, the uuid lookup and the tally describe
 * the same downloads, so an addition or removal must change them together. Starts depend on two
 * flags, one set by startDownloads() and retryAll(), the other by pauseAllDownloaders().
 */
#include "TrovikCore/queue/ZRDownloadsController.h"

#include "Platform/FreedMemory.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/postprocessing/ZRConversionLeftovers.h"
#include "TrovikCore/queue/ZRBuiltInDownloaders.h"
#include "TrovikCore/queue/ZRDownloadScheduler.h"
#include "TrovikCore/queue/ZRDownloadsControllerDelegate.h"
#include "TrovikCore/queue/ZRLinkProcessor.h"
#include "TrovikCore/queue/ZRQueueStore.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRWebLink.h"
#include "TrovikCore/transfer/ZRBandwidthThrottle.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {
// Changes reach the saved queue this soon after the first of them, so a crash loses little.
constexpr int saveDelayMs = 1000;

// The share one download adds to the progress sum. A download that ended with an error counts as
// 1.0 too, and one being prepared as 0.0 whatever its progress says.
double fractionOf(const ZRDownloader* downloader)
{
    using State = ZRDownloader::State;
    switch (downloader->state()) {
    case State::Finished: return 1.0;
    case State::Preparing:
    case State::QueuedForPreparation: return 0.0;
    default: {
        const double fraction = downloader->progress().fraction;
        // A NaN or infinity must not get into the running sum: subtracting it again later would
        // not bring the sum back to a number.
        return std::isfinite(fraction) ? fraction : 0.0;
    }
    }
}

// How many downloads of the queue are in each kind of state, kept as states change, so the counts the
// statistics line and the menus read cost nothing however long the queue is.
struct Tally {
    // The groups overlap: a failed download is counted in both finished and failed, so successes
    // are finished minus failed.
    int waiting = 0;
    int running = 0;
    int active = 0;
    int finished = 0;
    int failed = 0;

    // What was counted for a download, kept because the download has already moved on when its
    // change is heard; the old contribution can then be taken out exactly.
    struct Counted {
        ZRDownloader::State state;
        bool failed;
    };

    static Counted of(const ZRDownloader* downloader)
    {
        return { downloader->state(), downloader->state() == ZRDownloader::State::Finished && downloader->error().has_value() };
    }

    // Each condition is 0 or 1, times the sign. A waiting download that starts downloading is
    // added with -1 under its old state (waiting falls by one), then with +1 under the new one
    // (active rises by one).
    void add(const Counted& counted, int sign)
    {
        using State = ZRDownloader::State;
        waiting += sign * (counted.state == State::WaitingToStart);
        running += sign * ZRDownloader::isRunning(counted.state);
        active += sign * (counted.state == State::Downloading || counted.state == State::Postprocessing);
        finished += sign * (counted.state == State::Finished);
        failed += sign * counted.failed;
    }
};

void applyThrottle()
{
    ZRBandwidthThrottle::shared().setLimit(ZREnginePreferences::downloadThrottle.get());
}
} // namespace

// Hears every queued download's changes as its owner: no connections per download.
class ZRDownloadsController::Private final : public ZRDownloaderOwner {
public:
    // The link processor's callback reads `history` only when a link is checked, so the shared
    // history is not touched while the controller is being built.
    Private(ZRDownloadsController* q, const Dependencies& dependencies)
        : q(q)
        , store(dependencies.queueFilePath)
        , history(dependencies.history)
        , links(dependencies.network ? dependencies.network : ZRNetworkAccess::manager(),
              [this](const QUrl& url) { return shouldSkip(url); })
    {
        // Before the saved queue is read, which names its downloads' kinds.
        registerBuiltInDownloaders();
    }

    // With the setting off the history is not consulted, so a link downloaded before is accepted
    // again.
    bool shouldSkip(const QUrl& url) const
    {
        if (!ZREnginePreferences::skipDuplicateDownloads.get())
            return false;
        ZRCompletedDownloadsController& completed = history ? *history : ZRCompletedDownloadsController::shared();
        return completed.wasDownloaded(url);
    }

    // Looks the delegate up at each call, so an event after it was cleared or destroyed goes
    // nowhere.
    template <typename Call>
    void tell(Call call)
    {
        if (delegate)
            call(delegate);
    }

    void downloaderStateChanged(ZRDownloader* downloader, ZRDownloader::State state) override;
    void downloaderProgressChanged(ZRDownloader* downloader, const ZRDownloader::Progress& progress) override;
    void downloaderMetadataChanged(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata) override;
    void downloaderPriorityChanged(ZRDownloader* downloader) override;
    void downloaderDidBegin(ZRDownloader* downloader) override;
    void downloaderDidFinish(ZRDownloader* downloader) override;
    void downloaderFoundAdditionalDownloaders(ZRDownloader* downloader, const QList<ZRDownloader*>& found) override;
    void recount(const ZRDownloader* downloader);
    qsizetype indexOf(const ZRDownloader* downloader);
    void scheduleStarts();
    void startWaiting();
    void prepareNext();
    void scheduleSave();

    ZRDownloadsController* q;
    ZRQueueStore store;
    ZRCompletedDownloadsController* history;
    ZRLinkProcessor links;
    ZRDownloadsControllerDelegate* delegate = nullptr;
    QList<ZRDownloader*> queue;
    // Every queued download: its place in `queue` (right while `positionsCurrent`) and what the tally counted.
    struct Entry {
        qsizetype position = 0;
        Tally::Counted counted;
        double fraction = 0;
    };
    QHash<const ZRDownloader*, Entry> entries;
    QHash<QString, ZRDownloader*> byUuid;
    bool positionsCurrent = true;
    Tally tally;
    // The sum of every entry's fraction, for progressValue(), which the progress hub reads on every update.
    double fractionSum = 0;
    // Set by startDownloads() and retryAll(), cleared by Pause All. While false, waiting downloads
    // start only if the automatic start setting is on.
    bool queueStarted = false;
    // Pause All holds the waiting downloads back, automatic starts included, until the user starts again.
    bool heldByPauseAll = false;
    bool startPending = false;
    QTimer saveTimer;
    // With a delay between downloads the first start goes at once and each later one waits its turn.
    QElapsedTimer lastStart;
    QTimer startDelayTimer;
    // With a delay between preparations links are prepared one after the other, the rest queued for preparation.
    QList<QPointer<ZRDownloader>> preparationQueue;
    QPointer<ZRDownloader> preparing;
    QElapsedTimer lastPreparation;
    QTimer preparationDelayTimer;
};

void ZRDownloadsController::Private::downloaderStateChanged(ZRDownloader* downloader, ZRDownloader::State state)
{
    using State = ZRDownloader::State;
    // Counted before the delegate hears of it, so a delegate that reads the counts or the progress
    // in its callback sees the new state included.
    recount(downloader);
    // The one being prepared has left that state, by success, failure or cancelling, so the next
    // may go. It is taken up from the event loop, not inside this download's own callback.
    if (downloader == preparing && state != State::Preparing) {
        preparing = nullptr;
        QTimer::singleShot(0, q, [this] { prepareNext(); });
    }
    tell([&](auto* d) { d->downloadsControllerDownloaderDidUpdateState(q, downloader, state); });
    // The states that can make a start possible: a new candidate is waiting, or a slot may have
    // been freed.
    if (state == State::WaitingToStart || state == State::Paused || state == State::Finished)
        scheduleStarts();
    scheduleSave();
}

void ZRDownloadsController::Private::downloaderProgressChanged(ZRDownloader* downloader, const ZRDownloader::Progress& progress)
{
    // Progress moves the sum behind progressValue(), but does not by itself book a save of the
    // queue.
    recount(downloader);
    tell([&](auto* d) { d->downloadsControllerDownloaderDidUpdateProgress(q, downloader, progress); });
}

void ZRDownloadsController::Private::downloaderMetadataChanged(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata)
{
    tell([&](auto* d) { d->downloadsControllerDownloaderDidUpdateMetadata(q, downloader, metadata); });
    scheduleSave();
}

void ZRDownloadsController::Private::downloaderPriorityChanged(ZRDownloader*) { scheduleStarts(); }

void ZRDownloadsController::Private::downloaderDidBegin(ZRDownloader* downloader)
{
    tell([&](auto* d) { d->downloadsControllerDownloaderDidBegin(q, downloader); });
}

void ZRDownloadsController::Private::downloaderDidFinish(ZRDownloader* downloader)
{
    tell([&](auto* d) { d->downloadsControllerDownloaderDidFinish(q, downloader); });
    // Removal waits for the event loop so that the download is not taken out of the queue within
    // its own report. It may be deleted before then, which the QPointer notices. Failed downloads
    // stay, so they can be retried.
    if (!downloader->error() && ZREnginePreferences::automaticallyRemoveCompletedDownloads.get())
        QTimer::singleShot(0, q, [this, downloader = QPointer<ZRDownloader>(downloader)] {
            if (downloader)
                q->removeDownloaders({ downloader });
        });
}

void ZRDownloadsController::Private::downloaderFoundAdditionalDownloaders(ZRDownloader*, const QList<ZRDownloader*>& found)
{
    q->addDownloaders(found);
}

void ZRDownloadsController::Private::recount(const ZRDownloader* downloader)
{
    // A download without an entry was never counted, so there is nothing to correct.
    const auto entry = entries.find(downloader);
    if (entry == entries.end())
        return;
    tally.add(entry->counted, -1);
    entry->counted = Tally::of(downloader);
    tally.add(entry->counted, +1);
    const double fraction = fractionOf(downloader);
    // Only the difference is added: going from 0.25 to 0.5 adds 0.25, with no walk over the queue.
    fractionSum += fraction - entry->fraction;
    entry->fraction = fraction;
}

// Removals leave later places stale; they are renumbered once, when a place is next asked for.
qsizetype ZRDownloadsController::Private::indexOf(const ZRDownloader* downloader)
{
    const auto entry = entries.constFind(downloader);
    if (entry == entries.constEnd())
        return -1;
    // Needed only after a removal. Appending gives the new entry its right place already, and any
    // number of removals in between cost one renumbering.
    if (!positionsCurrent) {
        for (qsizetype i = 0; i < queue.size(); ++i)
            entries[queue.at(i)].position = i;
        positionsCurrent = true;
    }
    return entries.value(downloader).position;
}

// Coalesced and deferred: starting happens after the event that freed a slot has been reported.
void ZRDownloadsController::Private::scheduleStarts()
{
    if (startPending)
        return;
    startPending = true;
    QTimer::singleShot(0, q, [this] {
        // Cleared before the pass, so a state change during it can book another one.
        startPending = false;
        startWaiting();
    });
}

void ZRDownloadsController::Private::startWaiting()
{
    // Pause All outranks both ways of starting. Without it, either an explicit start or the
    // automatic setting is enough.
    if (heldByPauseAll || (!queueStarted && !ZREnginePreferences::automaticallyStartsDownloads.get()))
        return;
    // The kept tally spares the scheduler a count of the queue. With a limit of 3 and 1 active, at
    // most 2 downloads come back; a limit below 1 is treated as 1 there.
    QList<ZRDownloader*> starting
        = ZRDownloadScheduler::downloadsToStart(queue, ZREnginePreferences::maxNumberOfConcurrentDownloads.get(), tally.active);
    if (starting.isEmpty())
        return;
    // The setting is in seconds: 5 becomes 5000 ms, while an unset or negative value becomes 0,
    // which means no wait.
    const qint64 delayMs = qMax<qint64>(0, ZREnginePreferences::delayBetweenDownloads.get().value_or(0)) * 1000;
    if (delayMs > 0 && lastStart.isValid()) {
        // With a delay of 5 s and the last start 2 s ago, 3000 ms remain and the timer runs this
        // method again after that.
        const qint64 remaining = delayMs - lastStart.elapsed();
        if (remaining > 0) {
            // A timer already running is left alone, so that repeated start passes do not push the
            // start back. The wait is capped because the timer takes an int.
            if (!startDelayTimer.isActive())
                startDelayTimer.start(int(qMin<qint64>(remaining, std::numeric_limits<int>::max())));
            return;
        }
        starting = starting.mid(0, 1);
    }
    for (ZRDownloader* downloader : std::as_const(starting))
        downloader->start();
    lastStart.start();
}

// Takes the next link to prepare, if none is being prepared and no delay is running. It is called
// after additions, when a preparation ends and when the delay timer fires, and does nothing if it
// is not yet time.
void ZRDownloadsController::Private::prepareNext()
{
    if (preparing || preparationDelayTimer.isActive())
        return;
    // Entries can go stale while they wait: the download may have been deleted, or have left the
    // queued state by another route, and must not be prepared then.
    preparationQueue.removeIf([](const QPointer<ZRDownloader>& downloader) {
        return !downloader || downloader->state() != ZRDownloader::State::QueuedForPreparation;
    });
    if (preparationQueue.isEmpty())
        return;
    const qint64 delayMs = qMax<qint64>(0, ZREnginePreferences::delayBetweenPreparations.get().value_or(0)) * 1000;
    // The gap is measured from the start of the previous preparation, not its end. With a delay of
    // 10 s and a preparation begun 4 s ago, the timer is set for 6 s; one that took longer than 10
    // s is followed at once.
    if (lastPreparation.isValid() && lastPreparation.elapsed() < delayMs) {
        preparationDelayTimer.start(int(qMin<qint64>(delayMs - lastPreparation.elapsed(), std::numeric_limits<int>::max())));
        return;
    }
    // Set before prepare() is called, so that a state change reported during that call is
    // recognised as this download's.
    preparing = preparationQueue.takeFirst();
    lastPreparation.start();
    preparing->prepare();
}

// Not restarted by later changes: under a steady stream of them a restarted timer never fires.
void ZRDownloadsController::Private::scheduleSave()
{
    // Without a file path the queue lives in memory only and no save is booked.
    if (!store.filePath().isEmpty() && !saveTimer.isActive())
        saveTimer.start();
}

// Made on first use as a child of the application object, which destroys it. The first call
// therefore needs an existing application and must come from its thread, as Qt allows no parent
// and child on different threads.
ZRDownloadsController& ZRDownloadsController::shared()
{
    static ZRDownloadsController* controller = new ZRDownloadsController(
        { ZRStandardLocations::dataDirectory() + QStringLiteral("/queue.json"), nullptr, nullptr }, qApp);
    return *controller;
}

ZRDownloadsController::ZRDownloadsController(const Dependencies& dependencies, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, dependencies))
{
    d->saveTimer.setSingleShot(true);
    d->saveTimer.setInterval(saveDelayMs);
    d->startDelayTimer.setSingleShot(true);
    // Only starts and preparations that had to wait come through these two timers; both methods
    // check their conditions again when they fire.
    connect(&d->startDelayTimer, &QTimer::timeout, this, [this] { d->startWaiting(); });
    d->preparationDelayTimer.setSingleShot(true);
    connect(&d->preparationDelayTimer, &QTimer::timeout, this, [this] { d->prepareNext(); });
    connect(&d->saveTimer, &QTimer::timeout, this, [this] { saveUnfinishedDownloads(); });

    connect(&d->links, &ZRLinkProcessor::started, this,
        [this] { d->tell([&](auto* delegate) { delegate->downloadsControllerWillStartProcessingLinks(this); }); });
    // Recognised downloads take the same way in as restored ones, so the duplicate and web link
    // checks apply to them too.
    connect(&d->links, &ZRLinkProcessor::downloadersReady, this, &ZRDownloadsController::addDownloaders);
    connect(&d->links, &ZRLinkProcessor::finished, this, [this](const QList<ZRProcessedURL>& failed) {
        d->tell([&](auto* delegate) { delegate->downloadsControllerDidEndProcessingLinks(this, failed); });
    });

    applyThrottle();
    ZREnginePreferences::postPostprocessingOptionChanges();
    // The delays between downloads and preparations are not watched here: they are read anew on
    // each start pass or preparation.
    connect(&ZRPreferences::shared(), &ZRPreferences::valueChanged, this, [this](const QString& key) {
        if (key == ZREnginePreferences::downloadThrottle.key())
            applyThrottle();
        else if (key == ZREnginePreferences::maxNumberOfConcurrentDownloads.key()
            || key == ZREnginePreferences::automaticallyStartsDownloads.key())
            d->scheduleStarts();
    });
}

ZRDownloadsController::~ZRDownloadsController()
{
    // The downloads go with this object, after its Private: nothing of theirs may reach it then.
    for (ZRDownloader* downloader : std::as_const(d->queue))
        downloader->setOwner(nullptr);
    // The delegate goes first, so nothing that cancelling the links may set off can reach it
    // through a half-destroyed controller.
    setDelegate(nullptr);
    d->links.cancel();
}

// Keeps both sides in step: the delegate lists the controllers that hold it, so its destructor can
// reach them. Setting the same delegate again removes the old listing before adding one, leaving a
// single entry.
void ZRDownloadsController::setDelegate(ZRDownloadsControllerDelegate* delegate)
{
    if (d->delegate)
        d->delegate->m_heldBy.removeAll(QPointer<ZRDownloadsController>(this));
    d->delegate = delegate;
    if (delegate)
        delegate->m_heldBy.append(QPointer<ZRDownloadsController>(this));
}

ZRDownloadsControllerDelegate* ZRDownloadsController::delegate() const { return d->delegate; }

// Called from the delegate's destructor while it walks its list of controllers, so this clears
// only our pointer and leaves that list alone.
void ZRDownloadsController::forgetDelegate(ZRDownloadsControllerDelegate* delegate)
{
    if (d->delegate == delegate)
        d->delegate = nullptr;
}

QList<ZRDownloader*> ZRDownloadsController::downloaders() const { return d->queue; }

std::optional<qsizetype> ZRDownloadsController::index(const ZRDownloader* downloader) const
{
    const qsizetype position = d->indexOf(downloader);
    return position < 0 ? std::nullopt : std::optional<qsizetype>(position);
}

ZRDownloader* ZRDownloadsController::downloader(const QString& uuid) const { return d->byUuid.value(uuid); }

int ZRDownloadsController::numberOfDownloaders() const { return int(d->queue.size()); }
int ZRDownloadsController::numberOfWaitingDownloaders() const { return d->tally.waiting; }
int ZRDownloadsController::numberOfRunningDownloaders() const { return d->tally.running; }
int ZRDownloadsController::numberOfActiveDownloaders() const { return d->tally.active; }
int ZRDownloadsController::numberOfFinishedDownloaders() const { return d->tally.finished; }
int ZRDownloadsController::numberOfFailedDownloaders() const { return d->tally.failed; }

// Three downloads, one finished, one half done and one at zero, give 1.5 / 3 = 0.5. An empty queue
// gives 0 instead of dividing by zero.
double ZRDownloadsController::progressValue() const
{
    return d->queue.isEmpty() ? 0 : d->fractionSum / double(d->queue.size());
}

QString ZRDownloadsController::downloaderStatistics(bool includeSpeed) const
{
    const int count = numberOfDownloaders();
    QString text = count == 1 ? Localized("1 download") : Localized("%1 downloads").arg(count);
    // "Running" here means downloading or postprocessing, so a download still being prepared shows
    // up only in the total.
    if (const int running = numberOfActiveDownloaders())
        text += QStringLiteral(", ") + Localized("%1 running").arg(running);
    if (const int waiting = numberOfWaitingDownloaders())
        text += QStringLiteral(", ") + Localized("%1 waiting").arg(waiting);
    // Failed downloads are also counted as finished, so they are taken out here: 3 finished with 1
    // failed reads "2 finished, 1 failed".
    if (const int finished = numberOfFinishedDownloaders() - numberOfFailedDownloaders())
        text += QStringLiteral(", ") + Localized("%1 finished").arg(finished);
    if (const int failed = numberOfFailedDownloaders())
        text += QStringLiteral(", ") + Localized("%1 failed").arg(failed);
    if (includeSpeed) {
        // Unlike the counts, the speed is not kept but summed over the whole queue on each call,
        // which is why callers ask for it.
        double speed = 0;
        for (const ZRDownloader* downloader : d->queue)
            speed += downloader->currentSpeed();
        if (speed > 0)
            text += QStringLiteral(" – %1/s").arg(ZRProgressText::byteCountText(qint64(speed)));
    }
    return text;
}

bool ZRDownloadsController::isProcessingLinks() const { return d->links.isProcessing(); }

void ZRDownloadsController::processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
    ZRDownloader::PostProcessingOption customPostprocessing)
{
    d->links.process(links, customDestination, customPostprocessing);
}

void ZRDownloadsController::cancelProcessing()
{
    // The end is reported only if something was under way, so a delegate gets no end without a
    // start. The empty list means that no link is reported as failed.
    if (!d->links.isProcessing())
        return;
    d->links.cancel();
    d->tell([&](auto* delegate) { delegate->downloadsControllerDidEndProcessingLinks(this, {}); });
}

void ZRDownloadsController::cancelProcessing(ZRDownloader* downloader)
{
    // The index is an optional, so the first download, at place 0, passes the test as well.
    // Downloads of other queues are ignored.
    if (downloader && index(downloader))
        downloader->cancelPreparation();
}

void ZRDownloadsController::addDownloaders(const QList<ZRDownloader*>& downloaders)
{
    // A QObject with a parent cannot change threads, hence the parent is cleared first, and
    // moveToThread() must run on the thread the download lives on now. The caller then blocks
    // until the controller's event loop has added them, so that thread must not be waiting for the
    // caller.
    if (QThread::currentThread() != thread()) {
        // Made on another thread: hand them over to ours, then add them there.
        for (ZRDownloader* downloader : downloaders) {
            downloader->setParent(nullptr);
            downloader->moveToThread(thread());
        }
        QMetaObject::invokeMethod(this, [this, downloaders] { addDownloaders(downloaders); }, Qt::BlockingQueuedConnection);
        return;
    }
    d->queue.reserve(d->queue.size() + downloaders.size());
    for (ZRDownloader* downloader : downloaders) {
        // Entries are made as the loop runs, so a download listed twice in the same call is also
        // added just once.
        if (!downloader || d->entries.contains(downloader))
            continue;
        // Ownership is taken before the link check, which is why a refused download is deleted
        // here and not left to the caller. The delegate does not hear of it.
        downloader->setParent(this);
        if (!ZRWebLink::isWebLink(downloader->url())) {
            ZRLog(QStringLiteral("Refusing a download of %1: only web links are downloaded")
                      .arg(downloader->url().toDisplayString(QUrl::RemoveUserInfo)));
            downloader->deleteLater();
            continue;
        }
        const Tally::Counted counted = Tally::of(downloader);
        const double fraction = fractionOf(downloader);
        // The place is the queue's size before the append: with 3 downloads queued the new one
        // gets 3. The entry must exist before the owner is set, as recount() ignores a download
        // without one.
        d->entries.insert(downloader, { d->queue.size(), counted, fraction });
        d->tally.add(counted, +1);
        d->fractionSum += fraction;
        d->byUuid.insert(downloader->uuid(), downloader);
        d->queue.append(downloader);
        downloader->setOwner(d.get());
        d->tell([&](auto* delegate) { delegate->downloadsControllerDidAddDownloader(this, downloader); });
        // Preparation comes after the delegate has been told, so the state changes it causes
        // concern a download the delegate already knows.
        if (downloader->state() == ZRDownloader::State::WaitingToStart && downloader->needsPreparation()) {
            // Tests whether a delay is set, not whether it is above 0. A delay of 0 still prepares
            // links one after the other, just without a gap, while an unset one prepares each at
            // once.
            if (ZREnginePreferences::delayBetweenPreparations.get()) {
                downloader->queueForPreparation();
                d->preparationQueue.append(downloader);
            } else {
                downloader->prepare();
            }
        }
    }
    d->prepareNext();
    d->scheduleStarts();
    d->scheduleSave();
}

void ZRDownloadsController::removeDownloaders(const QList<ZRDownloader*>& downloaders)
{
    QList<ZRDownloader*> removed;
    for (ZRDownloader* downloader : downloaders) {
        // The pointer serves only as a key until it is found, so unknown downloads are skipped
        // without being touched. A repeated one is gone from the entries by its second turn.
        const auto entry = d->entries.constFind(downloader);
        if (entry == d->entries.constEnd())
            continue;
        d->tally.add(entry->counted, -1);
        d->fractionSum -= entry->fraction;
        d->entries.erase(entry);
        // Should two downloads share a uuid, the lookup holds the one added later; removing the
        // earlier one must not drop that.
        if (d->byUuid.value(downloader->uuid()) == downloader)
            d->byUuid.remove(downloader->uuid());
        removed.append(downloader);
    }
    if (removed.isEmpty())
        return;
    if (d->entries.isEmpty())
        d->fractionSum = 0; // no rounding left behind
    // One pass over the queue however many go.
    d->queue.removeIf([this](const ZRDownloader* downloader) { return !d->entries.contains(downloader); });
    d->positionsCurrent = false;
    for (ZRDownloader* downloader : std::as_const(removed)) {
        // Cut off before stop(), so the state changes of a removed download reach neither the
        // counts nor the delegate; its share of the tally is already gone.
        downloader->setOwner(nullptr);
        if (downloader->isRunning())
            downloader->stop();
        // Judged after the stop, so a running download is no longer writing by request when its
        // partial data goes. Paused and waiting downloads fall under this as well as failed ones;
        // the file of a successful one is kept.
        if (downloader->state() != ZRDownloader::State::Finished || downloader->error())
            if (!ZREnginePreferences::keepsFilesOfFailedDownloads.get())
                downloader->discardPartialData();
        d->tell([&](auto* delegate) { delegate->downloadsControllerDidRemoveDownloader(this, downloader); });
        // Deleted from the event loop, since the caller or the delegate may still be using the
        // object.
        downloader->deleteLater();
    }
    d->scheduleStarts();
    d->scheduleSave();
}

void ZRDownloadsController::startDownloads()
{
    // Both flags are set before the pass, which would otherwise turn back at its first check.
    d->queueStarted = true;
    d->heldByPauseAll = false;
    d->startWaiting();
}

void ZRDownloadsController::pauseAllDownloaders()
{
    // The flags change before the first pause, because each paused download books a start pass
    // that would otherwise fill the freed slot with a waiting one.
    d->queueStarted = false;
    d->heldByPauseAll = true;
    for (ZRDownloader* downloader : d->queue)
        downloader->pause();
}

void ZRDownloadsController::retryAll()
{
    for (ZRDownloader* downloader : d->queue)
        if (downloader->state() == ZRDownloader::State::Finished && downloader->error())
            downloader->requeue();
    // Lifts Pause All for the whole queue, so downloads that were waiting before may start along
    // with the retried ones.
    d->queueStarted = true;
    d->heldByPauseAll = false;
    d->scheduleStarts();
}

bool ZRDownloadsController::saveUnfinishedDownloads() const
{
    if (d->store.filePath().isEmpty())
        return false;
    // This write covers whatever change the timer was waiting to save.
    d->saveTimer.stop();
    QList<ZRDownloader*> unfinished;
    // A failed download is in the finished state but is saved too, so it can be retried in the
    // next session; only successes are left out.
    for (ZRDownloader* downloader : d->queue)
        if (downloader->state() != ZRDownloader::State::Finished || downloader->error())
            unfinished.append(downloader);
    return d->store.save(unfinished);
}

void ZRDownloadsController::restorePreviousSessionOrResetQueue()
{
    // Before anything converts again: what an earlier run's conversions left half-written.
    ZRConversionLeftovers::removeLeftovers();
    // Loaded without a parent: until addDownloaders() takes them over, these downloads belong to
    // this method, so the reset branch has to delete them itself.
    QList<ZRDownloader*> restored = d->store.load(nullptr);
    // The parsed file is gone by now; a long queue left megabytes of it in the heap.
    Platform::releaseFreedMemory();
    if (resetQueueOnLoad) {
        ZRLog(QStringLiteral("Resetting the download queue (%1 saved downloads dropped)").arg(restored.size()));
        // Partial files go before the objects that know about them. The saved queue is removed as
        // well, or the next session would load the same downloads again.
        for (ZRDownloader* downloader : restored)
            downloader->discardPartialData();
        qDeleteAll(restored);
        d->store.remove();
        return;
    }
    // Restored downloads start on their own only if the automatic start setting is on or the queue
    // has already been started.
    addDownloaders(restored);
}
