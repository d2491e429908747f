#include "TestEnvironment.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
class TargetDownloader : public ZRDownloader {
public:
    explicit TargetDownloader(const QUrl& url) : ZRDownloader(url, {}) {}
    using ZRDownloader::chooseTarget;
    QString downloaderClassName() const override { return QStringLiteral("TargetDownloader"); }

protected:
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

QString destination()
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/destination");
    QDir().mkpath(folder);
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder));
    return folder;
}

// Relative to the destination folder.
QString targetOf(TargetDownloader& downloader)
{
    EXPECT_EQ(downloader.chooseTarget(), std::nullopt);
    return QDir(destination()).relativeFilePath(downloader.fileURL().toLocalFile());
}

ZRDownloaderMetadata episode()
{
    ZRDownloaderMetadata metadata;
    metadata.title = QStringLiteral("Pilot");
    metadata.showName = QStringLiteral("The Show");
    metadata.playlistInformation = ZRDownloaderMetadata::PlaylistInformation { 2, 10, QStringLiteral("Season 1/2"), false };
    return metadata;
}
} // namespace

TEST(FileTarget, TheFormatGetsEveryValueTheDownloadKnows)
{
    destination();
    const QUrl media(QStringLiteral("https://cdn.example.com/media/videoplayback.mp4?sig=1"));
    const struct {
        QString format;
        QString expected;
    } cases[] = {
        { QStringLiteral("<__original_name__>"), QStringLiteral("videoplayback.mp4") },
        { QStringLiteral("<__show_name__> - <__title__>"), QStringLiteral("The Show - Pilot.mp4") },
        { QStringLiteral("<__download_id__>"), QStringLiteral("{id}.mp4") },
        { QStringLiteral("<__playlist_info_full__> - <__title__>"), QStringLiteral("Season 1-2 - 02 - Pilot.mp4") },
        { QStringLiteral("<__site__>"), QStringLiteral("cdn.example.com.mp4") },
    };
    for (const auto& c : cases) {
        ZREnginePreferences::setFileNameFormat(c.format);
        TargetDownloader fresh(media);
        fresh.setMetadata(episode());
        EXPECT_EQ(targetOf(fresh), QString(c.expected).replace(QStringLiteral("{id}"), fresh.uuid())) << c.format.toStdString();
    }
}

TEST(FileTarget, FilesAreSortedIntoFoldersBySiteAndPlaylistWhenAsked)
{
    destination();
    ZREnginePreferences::setFileNameFormat(QStringLiteral("<__title__>"));
    const struct {
        bool byHost;
        bool byPlaylist;
        bool inPlaylist;
        const char* expected;
    } cases[] = {
        { false, false, true, "Pilot.mp4" },
        { true, false, true, "example.com/Pilot.mp4" },
        { false, true, true, "Season 1-2/Pilot.mp4" },
        { true, true, true, "example.com/Season 1-2/Pilot.mp4" },
        { true, true, false, "example.com/Pilot.mp4" },
    };
    for (const auto& c : cases) {
        ZREnginePreferences::sortFilesByHost.set(c.byHost);
        ZREnginePreferences::sortFilesByPlaylist.set(c.byPlaylist);
        TargetDownloader downloader(QUrl(QStringLiteral("https://www.example.com/clip.mp4")));
        ZRDownloaderMetadata metadata = episode();
        if (!c.inPlaylist)
            metadata.playlistInformation.reset();
        downloader.setMetadata(metadata);
        EXPECT_EQ(targetOf(downloader), QString::fromUtf8(c.expected)) << c.expected;
    }
}
