/*
 * Passes the engine's events on to four groups of observers: those of a single download, of link
 * processing, of the overall fraction and of the queue. The constructor makes the manager the
 * controller's delegate, and from then on the downloadsController callbacks drive everything.
 * Where an event can change the overall fraction, that is pushed first, before the observers of
 * the download or the queue hear of the event. Observers are held weakly and walked as a snapshot,
 * so they may register or unregister during a call. Dock, sound and application state are reached
 * through hooks that can be replaced.
 */
#include "ZRProgressManager.h"

#include "AlertAudioPlay.h"
#include "ZRTrovikDockProgress.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {
// Only empty hooks are filled, so the rest of the class can call these four without testing them.
// As the default for applicationDelegateExists is false, updateDockProgress does nothing until a
// caller supplies that hook.
ZRProgressManager::Hooks withDefaults(ZRProgressManager::Hooks hooks)
{
    if (!hooks.isApplicationActive)
        hooks.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!hooks.applicationDelegateExists)
        hooks.applicationDelegateExists = [] { return false; };
    if (!hooks.setDockProgress)
        hooks.setDockProgress = [](double value) { ZRTrovikDockProgress::trovikDockIconProgress().setProgressValue(value); };
    if (!hooks.playSound)
        hooks.playSound = &AlertAudioPlay;
    return hooks;
}
} // namespace

// Built at the first call, which also makes it the delegate of the shared controller; engine
// events before that do not reach it.
ZRProgressManager& ZRProgressManager::shared()
{
    static ZRProgressManager manager(ZRDownloadsController::shared());
    return manager;
}

// Null `preferences` means the shared ones, looked up at each finished download and not here.
ZRProgressManager::ZRProgressManager(ZRDownloadsController& controller, Hooks hooks, ZRDiskSpaceGuard diskGuard,
    ZRPreferences* preferences)
    : m_controller(controller)
    , m_hooks(withDefaults(std::move(hooks)))
    , m_preferences(preferences)
    , m_diskGuard(std::move(diskGuard))
{
    m_controller.setDelegate(this);
}

ZRProgressManager::~ZRProgressManager() = default;

// Lists are keyed by the download's uuid, not by its address. Registrations are not merged: an
// observer added twice for one download has to be removed twice.
void ZRProgressManager::addDownloaderProgressObserver(ZRDownloaderProgressObserver* observer, const ZRDownloader* downloader)
{
    if (observer && downloader)
        m_downloaderProgressObservers[downloader->uuid()].append(observer);
}

void ZRProgressManager::removeDownloaderProgressObserver(ZRDownloaderProgressObserver* observer, const ZRDownloader* downloader)
{
    if (!downloader)
        return;
    const auto list = m_downloaderProgressObservers.find(downloader->uuid());
    // An observer that was never registered here leaves the list untouched.
    if (list == m_downloaderProgressObservers.end() || !list->contains(observer))
        return;
    list->removeOne(observer);
    // isEmpty() counts live observers only, so a list left with nothing but destroyed ones goes as
    // well. Dropping lists lets fanOutToDownloader return early once the map is empty.
    if (list->isEmpty())
        m_downloaderProgressObservers.erase(list);
}

void ZRProgressManager::addLinkProcessingProgressObserver(ZRLinkProcessingProgressObserver* observer)
{
    // Registering again changes nothing, so each event is heard once and a single removal is
    // enough.
    m_linkProcessingProgressObservers.appendIfAbsent(observer);
}

void ZRProgressManager::removeLinkProcessingProgressObserver(ZRLinkProcessingProgressObserver* observer)
{
    m_linkProcessingProgressObservers.removeOne(observer);
}

void ZRProgressManager::addOverallProgressObserver(ZROverallProgressObserver* observer)
{
    // An observer already in the list, or one that is not a QObject, stops here and is sent no
    // value.
    if (m_overallProgressObservers.contains(observer) || !m_overallProgressObservers.append(observer))
        return;
    // A newcomer hears the present value at once and need not wait for the next queue event.
    observer->overallProgressDidChange(m_controller.progressValue());
}

void ZRProgressManager::removeOverallProgressObserver(ZROverallProgressObserver* observer)
{
    m_overallProgressObservers.removeOne(observer);
}

void ZRProgressManager::addQueueStateObserver(ZRQueueStateObserver* observer)
{
    // A destroyed observer drops out by itself, since the list holds it weakly.
    m_queueStateObservers.appendIfAbsent(observer);
}

// Picks the sound from the download's error alone. No error gives the success sound. A cancelled
// download gives the failure sound even while the application is active; a failure outside the
// three types below gives it only in the background, and none otherwise.
std::optional<SoundName> ZRProgressManager::finishSound(const ZRDownloader& downloader, bool applicationActive,
    const ZRPreferences& preferences)
{
    const std::optional<ZRError>& error = downloader.error();
    if (!error)
        return SoundName::successfulSound(preferences);
    using Type = ZRError::ErrorType;
    const bool alwaysAudible = error->type == Type::RetryableFailure || error->type == Type::Cancelled
        || error->type == Type::Interrupted;
    // Other failures explain themselves on screen while the user is looking.
    if (alwaysAudible || !applicationActive)
        return SoundName::failureSound(preferences);
    return std::nullopt;
}

void ZRProgressManager::pushOverallProgress()
{
    const QList<ZROverallProgressObserver*> observers = m_overallProgressObservers.allValues();
    // With nobody listening, the overall value is not even computed; this runs at every progress
    // report.
    if (observers.isEmpty())
        return;
    const double value = m_controller.progressValue();
    // NaN needs its own test because every comparison with it is false and std::clamp would hand
    // it back. Otherwise 1.2 becomes 1.0 and -0.1 becomes 0.0.
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    for (ZROverallProgressObserver* observer : observers)
        observer->overallProgressDidChange(clamped);
}

void ZRProgressManager::updateDockProgress()
{
    // Asked at each update, so a delegate that appears later is noticed.
    if (m_hooks.applicationDelegateExists())
        m_hooks.setDockProgress(m_controller.progressValue());
}

void ZRProgressManager::playFinishSound(const ZRDownloader& downloader)
{
    const ZRPreferences& preferences = m_preferences ? *m_preferences : ZRPreferences::shared();
    // The user's setting comes first: when it is off, failures are silent too.
    if (!ZREnginePreferences::playsSoundWhenDone.get(preferences))
        return;
    if (const std::optional<SoundName> sound = finishSound(downloader, m_hooks.isApplicationActive(), preferences))
        m_hooks.playSound(sound->id());
}

template <typename Call>
void ZRProgressManager::fanOutToDownloader(const ZRDownloader* downloader, Call call)
{
    if (m_downloaderProgressObservers.isEmpty())
        return;
    // constFind, unlike operator[], adds no empty list for a download that nobody observes.
    const auto list = m_downloaderProgressObservers.constFind(downloader->uuid());
    if (list == m_downloaderProgressObservers.cend())
        return;
    // allValues() is evaluated once, before the first call, so an observer may remove itself and
    // even cause the whole list to be erased from the map.
    for (ZRDownloaderProgressObserver* observer : list->allValues())
        call(observer);
}

template <typename Call>
void ZRProgressManager::fanOutToQueue(Call call)
{
    for (ZRQueueStateObserver* observer : m_queueStateObservers.allValues())
        call(observer);
}

void ZRProgressManager::downloadsControllerDownloaderDidBegin(ZRDownloadsController*, ZRDownloader* downloader)
{
    pushOverallProgress();
    fanOutToDownloader(downloader, [downloader](auto* observer) { observer->downloaderDidBegin(downloader); });
}

void ZRProgressManager::downloadsControllerDownloaderDidFinish(ZRDownloadsController*, ZRDownloader* downloader)
{
    pushOverallProgress();
    // The download's own observers hear of the end before those of the queue.
    fanOutToDownloader(downloader, [downloader](auto* observer) { observer->downloaderDidFinish(downloader); });
    fanOutToQueue([downloader](auto* observer) { observer->queueDidFinishDownload(downloader); });
}

void ZRProgressManager::downloadsControllerDownloaderDidUpdateMetadata(ZRDownloadsController*, ZRDownloader* downloader,
    const ZRDownloader::Metadata& metadata)
{
    // Metadata does not move the overall fraction, so nothing is pushed here.
    fanOutToDownloader(downloader, [&](auto* observer) { observer->downloaderDidUpdateMetadata(downloader, metadata); });
}

void ZRProgressManager::downloadsControllerDownloaderDidUpdateProgress(ZRDownloadsController*, ZRDownloader* downloader,
    const ZRDownloader::Progress& progress)
{
    pushOverallProgress();
    fanOutToDownloader(downloader, [&](auto* observer) { observer->downloaderDidUpdateProgress(downloader, progress); });
    // The disk guard is told last, after the observers have seen this progress.
    m_diskGuard.downloaderDidUpdateProgress(downloader);
}

void ZRProgressManager::downloadsControllerDownloaderDidUpdateState(ZRDownloadsController*, ZRDownloader* downloader,
    ZRDownloader::State state)
{
    pushOverallProgress();
    updateDockProgress();
    // Finished covers failed and cancelled downloads too; finishSound tells them apart by the
    // error. The sound belongs to this callback alone, so the separate finish callback does not
    // play it a second time.
    if (state == ZRDownloader::State::Finished)
        playFinishSound(*downloader);
    fanOutToDownloader(downloader, [&](auto* observer) { observer->downloaderDidUpdateState(downloader, state); });
}

void ZRProgressManager::downloadsControllerDidAddDownloader(ZRDownloadsController*, ZRDownloader* downloader)
{
    pushOverallProgress();
    // Goes to the queue's observers only: whoever wants to follow the new download registers for
    // it with addDownloaderProgressObserver.
    fanOutToQueue([downloader](auto* observer) { observer->queueDidAddDownloader(downloader); });
}

void ZRProgressManager::downloadsControllerDidRemoveDownloader(ZRDownloadsController*, ZRDownloader* downloader)
{
    pushOverallProgress();
    fanOutToQueue([downloader](auto* observer) { observer->queueDidRemoveDownloader(downloader); });
}

void ZRProgressManager::downloadsControllerWillStartProcessingLinks(ZRDownloadsController*)
{
    // Sent only to those registered at this moment. A later one has to ask the engine, as
    // ZRMainWindowQueueManager::awakeFromNib does.
    for (ZRLinkProcessingProgressObserver* observer : m_linkProcessingProgressObservers.allValues())
        observer->linkProcessingDidBegin();
}

void ZRProgressManager::downloadsControllerDidEndProcessingLinks(ZRDownloadsController*, const QList<ZRProcessedURL>& failedLinks)
{
    // Each observer gets the same list of failed links, so whoever reacts to it must allow for
    // others doing so too.
    for (ZRLinkProcessingProgressObserver* observer : m_linkProcessingProgressObservers.allValues())
        observer->linkProcessingDidEnd(failedLinks);
}
