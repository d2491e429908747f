/*
 * Connects the touch bar model to the download queue, the preferences and the application
 * delegate. The bar is created on demand and calls back into makeItemForIdentifier when an item is
 * first asked for; each control's action then leads to one of the underscore methods. In the other
 * direction, updatePostprocessingControl copies the stored preference into the control, which does
 * not run its action.
 */
#include "ZRTouchBarController.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "ZRAppDelegate.h"
#include "ZRWindowOpeners.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

namespace {
bool isActive(const ZRDownloader& downloader)
{
    return downloader.state() == ZRDownloader::State::Downloading || downloader.state() == ZRDownloader::State::Postprocessing;
}

// The dereference relies on ZRFatalError not returning.
ZRAppDelegate& delegate()
{
    ZRAppDelegate* shared = ZRAppDelegate::sharedDelegate();
    if (!shared)
        ZRFatalError(QStringLiteral("The touch bar needs the shared application delegate"));
    return *shared;
}
} // namespace

ZRTouchBarController& ZRTouchBarController::shared()
{
    static ZRTouchBarController controller;
    return controller;
}

ZRTouchBar* ZRTouchBarController::touchBar()
{
    if (!ZRTouchBar::isAvailable())
        return nullptr;
    if (!m_touchBar) {
        // Only the factory is handed over here; no control exists until its identifier is
        // requested.
        m_touchBar = std::make_unique<ZRTouchBar>([this](const QString& identifier) { return makeItemForIdentifier(identifier); });
        m_touchBar->setDefaultItemIdentifiers({ startPauseStopIdentifier, ZRTouchBar::flexibleSpaceIdentifier, postprocessingIdentifier,
            ZRTouchBar::flexibleSpaceIdentifier, clearIdentifier, historyIdentifier });
    }
    return m_touchBar.get();
}

std::unique_ptr<ZRTouchBar::Item> ZRTouchBarController::makeItemForIdentifier(const QString& identifier)
{
    std::unique_ptr<ZRTouchBarControl> control;
    if (identifier == startPauseStopIdentifier) {
        control = ZRTouchBarControl::segmentedControl({ { {}, QStringLiteral("PlayTouchBar") }, { {}, QStringLiteral("StopTouchBar") } },
            ZRTouchBarControl::TrackingMode::Momentary, [this](const ZRTouchBarControl& sender) { _startPauseOrStop(sender); });
        control->setAccessibilityElement(true);
        // The segments show images without text, so the spoken labels are added separately, in the
        // order of the segments.
        if (control->segmentCount() == 2) {
            const QString labels[] = { Localized("Start"), Localized("Stop") };
            for (int index = 0; index < 2; ++index) {
                control->segment(index).isAccessibilityElement = true;
                control->segment(index).accessibilityLabel = labels[index];
            }
        }
    } else if (identifier == postprocessingIdentifier) {
        control = makePostprocessingControl();
    } else if (identifier == clearIdentifier) {
        control = ZRTouchBarControl::button(QStringLiteral("ClearTouchBar"), [this](const ZRTouchBarControl&) { _clear(); });
        control->setAccessibilityTitle(Localized("Remove Finished Downloads"));
    } else if (identifier == historyIdentifier) {
        control = ZRTouchBarControl::button(QStringLiteral("HistoryTouchBar"), [this](const ZRTouchBarControl&) { _showHistory(); });
        control->setAccessibilityTitle(Localized("Show History"));
    } else {
        // ZRTouchBar remembers this null and does not ask again.
        return nullptr;
    }
    return std::make_unique<ZRTouchBar::Item>(ZRTouchBar::Item { identifier, std::move(control) });
}

// The index of a segment is the numeric value of the preference, so the order must follow the
// enum. Vantile comes last, at index 3, and leaving it out shifts no other segment. Its
// availability is read when the control is made.
std::unique_ptr<ZRTouchBarControl> ZRTouchBarController::makePostprocessingControl()
{
    QList<ZRTouchBarControl::Segment> segments = { { Localized("None"), {} }, { Localized("MP4"), {} }, { Localized("Audio"), {} } };
    if (ZRVantileIntegration::shared().isAvailable())
        segments.append({ QStringLiteral("Vantile"), {} });
    std::unique_ptr<ZRTouchBarControl> control = ZRTouchBarControl::segmentedControl(segments,
        ZRTouchBarControl::TrackingMode::SelectOne, [this](const ZRTouchBarControl& sender) { _changePostprocessing(sender); });
    // Unlike later updates, a new control shows the first segment when the setting has none.
    const int current = int(ZREnginePreferences::postprocessingPreference.get());
    // With three segments a stored value of 3 is out of range and selects segment 0, whereas
    // updatePostprocessingControl would pass on the 3 and so select none.
    control->setSelectedSegment(current < control->segmentCount() ? current : 0);
    return control;
}

void ZRTouchBarController::updatePostprocessingControl()
{
    ZRTouchBar* bar = touchBar();
    // Asking for the control also creates it if it was not requested before.
    ZRTouchBarControl* control = bar ? bar->control(postprocessingIdentifier) : nullptr;
    if (!control || control->kind() != ZRTouchBarControl::Kind::SegmentedControl)
        return;
    control->setSelectedSegment(int(ZREnginePreferences::postprocessingPreference.get()));
}

void ZRTouchBarController::_startPauseOrStop(const ZRTouchBarControl& sender)
{
    ZRDownloadsController& queue = ZRDownloadsController::shared();
    // A copy of the list, so the loops do not depend on the queue's own list staying unchanged
    // while downloads are stopped or paused.
    const QList<ZRDownloader*> downloaders = queue.downloaders();
    // Every selection but segment 0 means stop; a press on this control delivers 0 or 1.
    if (sender.selectedSegment() != 0) {
        for (ZRDownloader* downloader : downloaders)
            if (isActive(*downloader))
                downloader->stop();
        return;
    }
    // Segment 0 serves as both start and pause: with anything active it pauses, otherwise it
    // starts the first waiting download in the list and no other.
    if (queue.numberOfActiveDownloaders() > 0) {
        for (ZRDownloader* downloader : downloaders)
            if (isActive(*downloader))
                downloader->pause();
        return;
    }
    for (ZRDownloader* downloader : downloaders) {
        if (downloader->state() == ZRDownloader::State::WaitingToStart) {
            downloader->start();
            return;
        }
    }
}

void ZRTouchBarController::_changePostprocessing(const ZRTouchBarControl& sender)
{
    // No selection is not a preference value, so it must not reach the cast below.
    if (sender.selectedSegment() == -1)
        return;
    delegate().setPostprocessingOption(ZRPostprocessingPreference(sender.selectedSegment()));
}

void ZRTouchBarController::_clear() { delegate().clearFinishedDownloads(); }

void ZRTouchBarController::_showHistory() { ZRWindowOpeners::open(ZRWindowOpeners::Window::History); }
