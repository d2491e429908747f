/*
 * Checks which path a download chooses for its file and what is written beside that file once it
 * finishes. The tests set the preferences, give a downloader its metadata, call chooseTarget() and
 * then read fileURL(); the later ones go on to finish(). Preferences are set through static calls,
 * so they belong to the whole process and not to one downloader, and they must be in place before
 * the step that reads them. A small subclass makes both steps callable without a transfer.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QDir>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Makes chooseTarget() and finish() public through using-declarations, so a test can run these two
// steps by hand in the order a download would reach them.
class TargetDownloader : public ZRDownloader {
public:
    explicit TargetDownloader(const QUrl& url) : ZRDownloader(url, {}) {}
    using ZRDownloader::chooseTarget;
    using ZRDownloader::finish;
    QString downloaderClassName() const override { return QStringLiteral("TargetDownloader"); }

protected:
    // Nothing is fetched, so a test that needs a finished media file has to create it at the
    // chosen path itself.
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

// Creates the folder and also makes it the download folder, so some callers use it for that effect
// alone. Calling it repeatedly is fine, because mkpath() succeeds when the folder exists.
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
    // The target has to be chosen before fileURL() is read. An empty optional means that no error
    // was reported.
    EXPECT_EQ(downloader.chooseTarget(), std::nullopt);
    return QDir(destination()).relativeFilePath(downloader.fileURL().toLocalFile());
}

ZRDownloaderMetadata episode()
{
    ZRDownloaderMetadata metadata;
    metadata.title = QStringLiteral("Pilot");
    metadata.showName = QStringLiteral("The Show");
    // The slash in the playlist name is deliberate: "Season 1/2" must become the single segment
    // "Season 1-2", not two nested folders.
    metadata.playlistInformation = ZRDownloaderMetadata::PlaylistInformation { 2, 10, QStringLiteral("Season 1/2"), false };
    return metadata;
}
} // namespace

TEST(FileTarget, TheFormatGetsEveryValueTheDownloadKnows)
{
    destination();
    const QUrl media(QStringLiteral("https://cdn.example.com/media/videoplayback.mp4?sig=1"));
    // None of the formats mentions an extension, yet each result has exactly one; even the
    // original name doesn't end up as .mp4.mp4. The {id} mark is filled in later, since the uuid
    // exists only once the downloader does.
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
        // The expected text is copied first because replace() changes the string it is called on,
        // and the table is const.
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

TEST(FileTarget, AFinishedFileGetsItsMetadataAndThumbnailBesideItWhenAsked)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    // The size is unusual on purpose: finding 32 by 18 again in the saved thumbnail shows that
    // this picture was the one fetched.
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    server.serveBytes(QStringLiteral("/thumb.png"), png, "image/png");

    const QString folder = destination();
    ZREnginePreferences::setFileNameFormat(QStringLiteral("<__title__>"));
    // Covers nothing asked for, both extras asked for, and both asked for on a download that
    // failed, which must leave neither file behind.
    const struct {
        bool metadata;
        bool thumbnail;
        bool failed;
    } cases[] = { { false, false, false }, { true, true, false }, { true, true, true } };
    int number = 0;
    for (const auto& c : cases) {
        ZREnginePreferences::writeMetadataIntoExternalFile.set(c.metadata);
        ZREnginePreferences::saveThumbnails.set(c.thumbnail);
        TargetDownloader downloader(QUrl(QStringLiteral("https://www.example.com/clip.mp4")));
        ZRDownloaderMetadata metadata = episode();
        // Each round gets its own name, from Clip 1 to Clip 3, so a file left by an earlier round
        // can't decide the result of a later one.
        metadata.title = QStringLiteral("Clip %1").arg(++number);
        metadata.previewImageURL = server.url(QStringLiteral("/thumb.png"));
        downloader.setMetadata(metadata);
        ASSERT_EQ(downloader.chooseTarget(), std::nullopt);
        // An empty file stands in for the downloaded media, so that finish() finds something at
        // the target.
        QFile media(downloader.fileURL().toLocalFile());
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        media.close();
        downloader.finish(c.failed ? std::optional<ZRError>(ZRError { ZRError::ErrorType::Unknown, QStringLiteral("no") }) : std::nullopt);

        const QString stem = folder + QStringLiteral("/Clip %1").arg(number);
        // The two preferences are switched together in the table, so this one flag answers for the
        // JSON file and the thumbnail alike.
        const bool expected = c.metadata && !c.failed;
        EXPECT_EQ(QFile::exists(stem + QStringLiteral(".json")), expected) << number;
        if (expected) {
            QFile json(stem + QStringLiteral(".json"));
            ASSERT_TRUE(json.open(QIODevice::ReadOnly));
            EXPECT_EQ(QJsonDocument::fromJson(json.readAll()).object(), metadata.dictionaryRepresentation());
            // The metadata file must exist as soon as finish() returns, but the thumbnail comes
            // from the server, so the event loop has to run until it arrives. The picture is
            // served as PNG and saved with a .jpg name.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(stem + QStringLiteral(".jpg")); }, 5000));
            EXPECT_EQ(QImage(stem + QStringLiteral(".jpg")).size(), QSize(32, 18));
        } else {
            // An absence can't be waited for, so the event loop runs for a short while to give an
            // unwanted thumbnail time to appear.
            QTest::qWait(50);
            EXPECT_FALSE(QFile::exists(stem + QStringLiteral(".jpg"))) << number;
        }
    }
}

TEST(FileTarget, AMetadataFileAlreadyThereIsLeftAlone)
{
    const QString folder = destination();
    ZREnginePreferences::setFileNameFormat(QStringLiteral("<__title__>"));
    ZREnginePreferences::writeMetadataIntoExternalFile.set(true);
    // Has the same stem as the target Pilot.mp4, so it occupies exactly the name the metadata file
    // would take.
    QFile existing(folder + QStringLiteral("/Pilot.json"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    // Closing writes the text out before finish() runs and lets the same object be opened again
    // for reading afterwards.
    existing.close();

    TargetDownloader downloader(QUrl(QStringLiteral("https://www.example.com/clip.mp4")));
    downloader.setMetadata(episode());
    ASSERT_EQ(downloader.chooseTarget(), std::nullopt);
    QFile media(downloader.fileURL().toLocalFile());
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    media.close();
    downloader.finish(std::nullopt);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
}
