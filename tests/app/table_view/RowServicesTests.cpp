/*
 * Exercises the shared row services directly, without the recording replacement. One test follows
 * a local file URL to the workspace as a plain path; the other makes two requests too early and
 * looks for their log messages.
 */
#include "RecordingWorkspace.h"
#include "table_view/RowTestSupport.h"

#include "ZRCore/ZRLog.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"

#include <gtest/gtest.h>

TEST(RowServices, ShowInFinderRevealsTheFileThroughTheWorkspace)
{
    RecordingWorkspace* workspace = RecordingWorkspace::install();
    // The space and '#' must survive the trip through QUrl: a '#' taken as the start of a fragment
    // would cut the path short.
    ZRDownloadRowServices::shared().revealFile(QUrl::fromLocalFile(QStringLiteral("/home/me/Downloads/A clip #1.mp4")));
    EXPECT_EQ(workspace->revealedPaths, QStringList { QStringLiteral("/home/me/Downloads/A clip #1.mp4") });
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
}

TEST(RowServices, RequestsWithoutTheirWindowYetAreLoggedNotLost)
{
    // Before launch finished there is neither a delegate nor a settings window.
    ZRLogCapture log;
    RowTestDownloader downloader;
    ZRDownloadRowServices::shared().reportDownloaderFailure(&downloader);
    ZRDownloadRowServices::shared().showSettingsPane(QStringLiteral("com.maroveld.destination.settings.pane"));
    EXPECT_TRUE(log.contains(QStringLiteral("No application delegate to explain a failed download.")));
    EXPECT_TRUE(log.contains(QStringLiteral("The settings window is not available yet.")));
}
