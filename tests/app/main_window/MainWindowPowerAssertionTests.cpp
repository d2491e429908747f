/*
 * Checks that a begun download holds a power assertion until it ends, is removed or the manager
 * cancels it. Starting and ending a HubTestDownloader reaches the queue manager through the
 * controller and the hub, and FakePowerManagement lists the names held and released.
 */
#include "main_window/MainWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Rebuilds the expected name from the debug output of the pointer, which keeps the assertions of
// two downloads apart. nospace() stops QDebug from adding a space that would break the comparison.
QString assertionName(const ZRDownloader* downloader)
{
    QString description;
    QDebug(&description).nospace() << downloader;
    return QStringLiteral("ZRDownloadInProgress: ") + description;
}

TEST(MainWindowPowerAssertions, HeldWhileADownloadRunsAndReleasedWhenItEnds)
{
    MainWindowRig rig;
    HubTestDownloader* first = rig.add();
    HubTestDownloader* second = rig.add();
    first->start();
    second->start();
    EXPECT_EQ(rig.power->heldNames(), (QStringList { assertionName(first), assertionName(second) }));

    first->end();
    EXPECT_EQ(rig.power->heldNames(), QStringList { assertionName(second) });
    EXPECT_EQ(rig.power->releasedNames, QStringList { assertionName(first) });
}

TEST(MainWindowPowerAssertions, EachBeginHoldsOneAndTheEndReleasesAll)
{
    MainWindowRig rig;
    HubTestDownloader* downloader = rig.add();
    downloader->start();
    // The engine may report a begin again for a download that already runs.
    rig.hub.downloadsControllerDownloaderDidBegin(rig.controller.get(), downloader);
    EXPECT_EQ(rig.power->heldNames().size(), 2);
    downloader->end(ZRError { ZRError::ErrorType::HTTPError, QStringLiteral("failed") });
    EXPECT_TRUE(rig.power->heldNames().isEmpty());
    EXPECT_EQ(rig.manager.numberOfPowerAssertions(), 0);
}

TEST(MainWindowPowerAssertions, RemovingARunningDownloadReleasesItsAssertion)
{
    MainWindowRig rig;
    HubTestDownloader* removed = rig.add();
    HubTestDownloader* kept = rig.add();
    removed->start();
    kept->start();
    rig.controller->removeDownloaders({ removed });
    EXPECT_EQ(rig.power->heldNames(), QStringList { assertionName(kept) });
}

TEST(MainWindowPowerAssertions, ARefusedAssertionLetsTheDownloadRun)
{
    MainWindowRig rig;
    rig.power->refuses = true;
    HubTestDownloader* downloader = rig.add();
    downloader->start();
    EXPECT_EQ(downloader->state(), ZRDownloader::State::Downloading);
    // A refusal is not counted, so there is nothing to release later.
    EXPECT_EQ(rig.manager.numberOfPowerAssertions(), 0);
}

TEST(MainWindowPowerAssertions, QuittingReleasesEveryAssertion)
{
    MainWindowRig rig;
    rig.add()->start();
    rig.add()->start();
    rig.manager.cancelPowerAssertions();
    EXPECT_TRUE(rig.power->heldNames().isEmpty());
    EXPECT_EQ(rig.power->releasedNames.size(), 2);
}
} // namespace
