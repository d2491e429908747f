/*
 * Checks how the progress manager passes download events on to the objects registered with it.
 * Some tests call its delegate methods directly; others change a queued download and let the
 * engine reach the manager as its delegate. The recording observers and the dock and sound hooks
 * append to the same string list, so one comparison shows who heard an event, how often and in
 * what order. Tests clear the list before the part they measure, because registering or queueing
 * can write to it too.
 */
#include "main_window/HubTestsSupport.h"

#include "ui/main_window/ZRProgressManager.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {
// Writes every call it hears, and every hook call, into one shared log.
class RecordingObserver : public QObject,
                          public ZRDownloaderProgressObserver,
                          public ZRQueueStateObserver,
                          public ZRLinkProcessingProgressObserver,
                          public ZROverallProgressObserver {
public:
    RecordingObserver(QString name, QStringList& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void downloaderDidBegin(ZRDownloader*) override { note(QStringLiteral("begin")); }
    void downloaderDidFinish(ZRDownloader*) override { note(QStringLiteral("finish")); }
    void downloaderDidUpdateMetadata(ZRDownloader*, const ZRDownloader::Metadata&) override { note(QStringLiteral("metadata")); }
    void downloaderDidUpdateProgress(ZRDownloader*, const ZRDownloader::Progress& p) override
    {
        // The default number format drops trailing zeros, so 1.0 is logged as "progress 1" and
        // 0.25 as "progress 0.25". The overall and dock entries are formatted the same way.
        note(QStringLiteral("progress %1").arg(p.fraction));
    }
    void downloaderDidUpdateState(ZRDownloader*, ZRDownloader::State s) override { note(QStringLiteral("state %1").arg(int(s))); }
    void queueDidAddDownloader(ZRDownloader*) override { note(QStringLiteral("added")); }
    void queueDidRemoveDownloader(ZRDownloader*) override { note(QStringLiteral("removed")); }
    void queueDidFinishDownload(ZRDownloader*) override { note(QStringLiteral("queue finished")); }
    void linkProcessingDidBegin() override { note(QStringLiteral("links begin")); }
    void linkProcessingDidEnd(const QList<ZRProcessedURL>& failed) override { note(QStringLiteral("links end %1").arg(failed.size())); }
    void overallProgressDidChange(double progress) override { note(QStringLiteral("overall %1").arg(progress)); }

private:
    void note(const QString& what) { m_log.append(m_name + QLatin1Char(':') + what); }
    QString m_name;
    // Held by reference, so the list must outlive the observer. The fixture's list does, since the
    // observers are locals of the test bodies.
    QStringList& m_log;
};

class HubObserverTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the controller exists when the hub takes a
    // reference to it. hooks() can run this early because it only builds lambdas and reads no
    // member.
    HubObserverTest()
        : controller(makeHubTestController())
        , hub(*controller, hooks())
    {
        resetHubPreferences();
    }

    // The lambdas capture the fixture and touch the log only when the hub calls them. The
    // application delegate is reported as present, which lets dock updates through unless a test
    // replaces that answer.
    ZRProgressManager::Hooks hooks()
    {
        ZRProgressManager::Hooks hooks;
        hooks.isApplicationActive = [] { return false; };
        hooks.applicationDelegateExists = [] { return true; };
        hooks.setDockProgress = [this](double value) { log.append(QStringLiteral("dock %1").arg(value)); };
        hooks.playSound = [this](const QString& name) { log.append(QStringLiteral("sound ") + name); };
        return hooks;
    }

    // Puts a download into the engine's queue, so the engine's overall value includes it.
    HubTestDownloader* queued(double fraction)
    {
        // Clearing the log after the add gives callers an empty log and a known overall value:
        // with a single download it equals that download's fraction.
        auto* downloader = new HubTestDownloader;
        downloader->report(fraction);
        controller->addDownloaders({ downloader });
        log.clear();
        return downloader;
    }

    // Declared before the controller and the hub so that it is destroyed after them, as the hooks
    // write to it. The hub, declared last, goes first, while the controller it refers to still
    // exists.
    QStringList log;
    std::unique_ptr<ZRDownloadsController> controller;
    ZRProgressManager hub;
};
} // namespace

TEST_F(HubObserverTest, BecomesTheControllersDelegate)
{
    // Nothing in the fixture sets the delegate, so constructing the hub must have done it. Tests
    // that report through a queued download depend on this link.
    EXPECT_EQ(controller->delegate(), &hub);
}

// A repeated registration of a queue observer is ignored, so one event gives one entry. Rows
// follow the opposite rule in the next test.
TEST_F(HubObserverTest, QueueStateObserverRegisteredTwiceHearsOnce)
{
    RecordingObserver view(QStringLiteral("view"), log);
    hub.addQueueStateObserver(&view);
    hub.addQueueStateObserver(&view);
    HubTestDownloader downloader;
    hub.downloadsControllerDidAddDownloader(controller.get(), &downloader);
    EXPECT_EQ(log, QStringList { QStringLiteral("view:added") });
}

// Row registrations are counted, not merged: two give two calls, and a removal takes away one of
// them.
TEST_F(HubObserverTest, RowRegisteredTwiceHearsTwiceAndRemovalTakesOneAtATime)
{
    RecordingObserver row(QStringLiteral("row"), log);
    HubTestDownloader downloader;
    hub.addDownloaderProgressObserver(&row, &downloader);
    hub.addDownloaderProgressObserver(&row, &downloader);
    hub.downloadsControllerDownloaderDidBegin(controller.get(), &downloader);
    EXPECT_EQ(log, QStringList({ QStringLiteral("row:begin"), QStringLiteral("row:begin") }));

    log.clear();
    hub.removeDownloaderProgressObserver(&row, &downloader);
    hub.downloadsControllerDownloaderDidBegin(controller.get(), &downloader);
    EXPECT_EQ(log, QStringList { QStringLiteral("row:begin") });

    log.clear();
    // Only one registration is left, so the second call finds nothing to remove and must do no
    // harm.
    hub.removeDownloaderProgressObserver(&row, &downloader);
    hub.removeDownloaderProgressObserver(&row, &downloader);
    hub.downloadsControllerDownloaderDidBegin(controller.get(), &downloader);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(HubObserverTest, RowsHearOnlyTheirOwnDownload)
{
    RecordingObserver first(QStringLiteral("first"), log);
    RecordingObserver second(QStringLiteral("second"), log);
    HubTestDownloader a;
    HubTestDownloader b;
    hub.addDownloaderProgressObserver(&first, &a);
    hub.addDownloaderProgressObserver(&second, &b);
    // Both rows are registered, but the event concerns b, so the first row must stay silent.
    hub.downloadsControllerDownloaderDidUpdateMetadata(controller.get(), &b, b.metadata());
    EXPECT_EQ(log, QStringList { QStringLiteral("second:metadata") });
}

TEST_F(HubObserverTest, DestroyedObserversAreSkipped)
{
    HubTestDownloader downloader;
    auto row = std::make_unique<RecordingObserver>(QStringLiteral("row"), log);
    auto view = std::make_unique<RecordingObserver>(QStringLiteral("view"), log);
    hub.addDownloaderProgressObserver(row.get(), &downloader);
    hub.addQueueStateObserver(view.get());
    hub.addLinkProcessingProgressObserver(view.get());
    // The observers die without being removed from the hub, which must notice that they are gone
    // instead of calling through a stale pointer.
    row.reset();
    view.reset();
    hub.downloadsControllerDownloaderDidFinish(controller.get(), &downloader);
    hub.downloadsControllerWillStartProcessingLinks(controller.get());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(HubObserverTest, OverallObserverGetsTheUnclampedValueAtRegistrationThenClampedValues)
{
    HubTestDownloader* downloader = queued(1.2);
    RecordingObserver item(QStringLiteral("item"), log);
    // Registration sends the current overall value at once and unlimited, so 1.2 stays 1.2. The
    // repeated registration brings no second entry.
    hub.addOverallProgressObserver(&item);
    hub.addOverallProgressObserver(&item);
    EXPECT_EQ(log, QStringList { QStringLiteral("item:overall 1.2") });

    log.clear();
    // Later changes are limited to the range 0 to 1, so 1.5 arrives as 1 and -0.1 as 0. The exact
    // match also shows that a progress change alone writes no dock value.
    downloader->report(1.5);
    downloader->report(-0.1);
    EXPECT_EQ(log, QStringList({ QStringLiteral("item:overall 1"), QStringLiteral("item:overall 0") }));

    log.clear();
    hub.removeOverallProgressObserver(&item);
    downloader->report(0.3);
    EXPECT_TRUE(log.isEmpty());
}

// The engine reports the end as a state change to 6, then as a finish.
TEST_F(HubObserverTest, EndOfADownloadFansOutInOrder)
{
    HubTestDownloader* downloader = queued(0.5);
    RecordingObserver item(QStringLiteral("item"), log);
    RecordingObserver row(QStringLiteral("row"), log);
    RecordingObserver view(QStringLiteral("view"), log);
    hub.addQueueStateObserver(&view);
    hub.addDownloaderProgressObserver(&row, downloader);
    hub.addOverallProgressObserver(&item);
    // Drops the 0.5 sent to the overall observer on registration, leaving just the entries caused
    // by the end.
    log.clear();

    downloader->end();
    // The first four entries belong to the state change, the last three to the finish. The overall
    // value and the dock are updated before the sound, and the row hears of the state after it.
    // The sound name relies on the fixture having cleared the sound preferences.
    EXPECT_EQ(log, QStringList({ QStringLiteral("item:overall 1"), QStringLiteral("dock 1"),
                       QStringLiteral("sound Finished-signal"), QStringLiteral("row:state 6"),
                       QStringLiteral("item:overall 1"), QStringLiteral("row:finish"),
                       QStringLiteral("view:queue finished") }));
}

TEST_F(HubObserverTest, OtherStatesNeitherPlayNorSkipTheRow)
{
    HubTestDownloader* downloader = queued(0.25);
    RecordingObserver row(QStringLiteral("row"), log);
    hub.addDownloaderProgressObserver(&row, downloader);
    // Paused has the number 3. The dock is refreshed and the row is told, but no sound entry comes
    // between them as it does at the end of a download.
    hub.downloadsControllerDownloaderDidUpdateState(controller.get(), downloader, ZRDownloader::State::Paused);
    EXPECT_EQ(log, QStringList({ QStringLiteral("dock 0.25"), QStringLiteral("row:state 3") }));
}

TEST_F(HubObserverTest, DockWaitsForTheApplicationDelegate)
{
    bool delegateExists = false;
    hub.hooks().applicationDelegateExists = [&] { return delegateExists; };
    HubTestDownloader* downloader = queued(0.5);
    hub.downloadsControllerDownloaderDidUpdateState(controller.get(), downloader, ZRDownloader::State::Downloading);
    EXPECT_TRUE(log.isEmpty());
    delegateExists = true;
    // An update that arrives without a delegate is dropped, not kept for later: a new state change
    // is needed after the flag flips, and it yields one dock entry rather than two.
    hub.downloadsControllerDownloaderDidUpdateState(controller.get(), downloader, ZRDownloader::State::Downloading);
    EXPECT_EQ(log, QStringList { QStringLiteral("dock 0.5") });
}

TEST_F(HubObserverTest, LinkProcessingPassesTheFailedLinksOnUnchanged)
{
    RecordingObserver popover(QStringLiteral("popover"), log);
    hub.addLinkProcessingProgressObserver(&popover);
    hub.addLinkProcessingProgressObserver(&popover);
    hub.downloadsControllerWillStartProcessingLinks(controller.get());
    // Two default-constructed entries suffice, as the observer logs just the size of the list. The
    // two-line log also shows that registering twice counts once and that a single removal
    // silences the observer for the second start.
    hub.downloadsControllerDidEndProcessingLinks(controller.get(), { ZRProcessedURL {}, ZRProcessedURL {} });
    hub.removeLinkProcessingProgressObserver(&popover);
    hub.downloadsControllerWillStartProcessingLinks(controller.get());
    EXPECT_EQ(log, QStringList({ QStringLiteral("popover:links begin"), QStringLiteral("popover:links end 2") }));
}

TEST_F(HubObserverTest, AnObserverAddedDuringAFanOutHearsOnlyLaterEvents)
{
    HubTestDownloader downloader;
    RecordingObserver late(QStringLiteral("late"), log);
    struct Adder : QObject, ZRQueueStateObserver {
        ZRProgressManager* hub = nullptr;
        ZRQueueStateObserver* late = nullptr;
        void queueDidAddDownloader(ZRDownloader*) override { hub->addQueueStateObserver(late); }
        void queueDidRemoveDownloader(ZRDownloader*) override {}
        void queueDidFinishDownload(ZRDownloader*) override {}
    } adder;
    adder.hub = &hub;
    adder.late = &late;
    hub.addQueueStateObserver(&adder);
    // The adder registers the newcomer while the hub is still delivering this event, so the
    // newcomer must not receive it. The removal below is the first event it hears.
    hub.downloadsControllerDidAddDownloader(controller.get(), &downloader);
    EXPECT_TRUE(log.isEmpty());
    hub.downloadsControllerDidRemoveDownloader(controller.get(), &downloader);
    EXPECT_EQ(log, QStringList { QStringLiteral("late:removed") });
}
