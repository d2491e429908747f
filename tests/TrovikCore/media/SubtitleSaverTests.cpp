/*
 * Checks how ZRSubtitleSaver names, converts and cleans up the files it writes. The fixture serves
 * tracks with a delay, so several savers can ask for names before the first body arrives, and it
 * watches each saver with a signal spy. A test makes savers through saver(), starts them, and then
 * calls results(), which waits for them in the order they were made. Comparing the whole folder
 * afterwards shows leftovers as well as missing files.
 */
#include "LoopbackHttpServer.h"
#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A file that cannot be opened reads as empty, so a missing file fails the check on its contents.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both cues have the same times and differ in form: SRT numbers the cue and puts a comma before
// the milliseconds, WebVTT has a header and a dot.
QByteArray srtCue(const char* text) { return QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + text + '\n'; }
QByteArray vttCue(const char* text) { return QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n") + text + '\n'; }

class SubtitleSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listen());
    }

    // Served slowly enough that every save below is under way before the first body arrives.
    ZRSubtitleQuality track(const QString& route, const QByteArray& body, const QString& extension, const QString& language = {})
    {
        LoopbackHttpServer::Route slow;
        slow.body = body;
        slow.contentType = "text/plain";
        slow.delayMs = 300;
        server.setRoute(route, slow);
        ZRSubtitleQuality quality;
        quality.url = server.url(route);
        quality.languageCode = language;
        quality.format = ZRSubtitleFormat::fromExtensionOrMimeType(extension);
        return quality;
    }

    // The spy is attached before the caller can start a save, so no result is missed. Its place in
    // the list is what ties a result to its saver.
    std::unique_ptr<ZRSubtitleSaver> saver()
    {
        auto made = std::make_unique<ZRSubtitleSaver>(&network);
        spies.push_back(std::make_unique<QSignalSpy>(made.get(), &ZRSubtitleSaver::finished));
        return made;
    }

    // What each saver reported, in the order they were made.
    QList<ZRSubtitleSaver::Result> results()
    {
        QList<ZRSubtitleSaver::Result> all;
        for (const auto& spy : spies) {
            // wait() only notices a new signal, so a saver that finished while an earlier one was
            // awaited has to be recognised by its filled spy. After a timeout the empty list makes
            // the caller's check on the size stop the test.
            if (spy->isEmpty() && !spy->wait(30000)) {
                ADD_FAILURE() << "a saver did not finish";
                return {};
            }
            all.append(spy->first().at(0).value<ZRSubtitleSaver::Result>());
        }
        return all;
    }

    QStringList files() const
    {
        QStringList names = QDir(folder.path()).entryList(QDir::Files);
        names.sort();
        return names;
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    // Savers get a pointer to this. They are locals of the tests and so are destroyed before the
    // fixture is.
    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

TEST_F(SubtitleSaverTest, SavesStartedTogetherUnderOneNameGetOneFileEach)
{
    const struct {
        const char* extension;
        QByteArray (*cue)(const char*);
    } cases[] = {
        { "srt", srtCue },
        // Converted through ffmpeg: the result moves into the name that was reserved for it.
        { "vtt", vttCue },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.extension);
        if (QString::fromLatin1(testCase.extension) != QLatin1String("srt") && !ZRFFmpegLocator::locate())
            GTEST_SKIP() << "ffmpeg is not installed";
        // Without this the second round would also report the two savers of the first, giving four
        // results with the old ones in front.
        spies.clear();
        const QString suffix = QString::fromLatin1(testCase.extension);
        const QString target = folder.filePath(QStringLiteral("Talk %1.srt").arg(suffix));
        auto first = saver();
        auto second = saver();
        first->saveAsNew(track(QStringLiteral("/first.") + suffix, testCase.cue("First voice"), suffix), target, {});
        // Asks for the same name while the first body is still 300 ms away. The name must
        // therefore be taken when the save is asked for and not when the data is written; this one
        // gets "Talk srt (2).srt".
        second->saveAsNew(track(QStringLiteral("/second.") + suffix, testCase.cue("Second voice"), suffix), target, {});
        const QList<ZRSubtitleSaver::Result> reported = results();
        ASSERT_EQ(reported.size(), 2);
        const QString numbered = folder.filePath(QStringLiteral("Talk %1 (2).srt").arg(suffix));
        EXPECT_EQ(reported[0].savedFiles, QStringList { target }) << reported[0].errors.join(u' ').toStdString();
        EXPECT_EQ(reported[1].savedFiles, QStringList { numbered }) << reported[1].errors.join(u' ').toStdString();
        EXPECT_TRUE(contents(target).contains("First voice")) << contents(target).toStdString();
        EXPECT_TRUE(contents(numbered).contains("Second voice")) << contents(numbered).toStdString();
        // For the WebVTT case the commas show that the cue was converted.
        EXPECT_TRUE(contents(numbered).contains("00:00:01,000 --> 00:00:02,000"));
    }
    EXPECT_EQ(files().filter(QStringLiteral(".vtt")), QStringList {}) << "the originals fed to ffmpeg are gone";
}

TEST_F(SubtitleSaverTest, AFileChosenToBeReplacedHoldsTheConvertedTrack)
{
    if (!ZRFFmpegLocator::locate())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The save panel has asked whether to replace it; the answer was yes.
    const QString chosen = folder.filePath(QStringLiteral("Chosen.srt"));
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(srtCue("Old words"));
    old.close();
    auto panelChoice = saver();
    // saveTo() writes to exactly the path it is given, whereas saveAsNew() would step aside to a
    // numbered name.
    panelChoice->saveTo(track(QStringLiteral("/new.vtt"), vttCue("New words"), QStringLiteral("vtt")), chosen, {});
    const QList<ZRSubtitleSaver::Result> reported = results();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].savedFiles, QStringList { chosen }) << reported[0].errors.join(u' ').toStdString();
    EXPECT_TRUE(contents(chosen).contains("New words")) << contents(chosen).toStdString();
    // Neither a numbered copy nor the downloaded WebVTT file is left beside it.
    EXPECT_EQ(files(), QStringList { QStringLiteral("Chosen.srt") });
}

TEST_F(SubtitleSaverTest, TracksOfOneLabelBesideAFileGetANameEach)
{
    const QString media = folder.filePath(QStringLiteral("Clip.mp4"));
    auto beside = saver();
    // Both tracks are English, so both ask for Clip.en.srt, and the second of the list gets the
    // number.
    beside->saveBeside({ track(QStringLiteral("/a.srt"), srtCue("Main"), QStringLiteral("srt"), QStringLiteral("en")),
                           track(QStringLiteral("/b.srt"), srtCue("Commentary"), QStringLiteral("srt"), QStringLiteral("en")) },
        media, {}, false);
    const QList<ZRSubtitleSaver::Result> reported = results();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].savedFiles, (QStringList { folder.filePath(QStringLiteral("Clip.en.srt")), folder.filePath(QStringLiteral("Clip.en (2).srt")) }));
    // Tracks that are SRT already arrive byte for byte.
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("Clip.en.srt"))), srtCue("Main"));
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("Clip.en (2).srt"))), srtCue("Commentary"));
}

TEST_F(SubtitleSaverTest, NamesReservedForTracksNeverSavedAreGivenBack)
{
    // A track the server does not have, and one in no format known: neither leaves a file.
    auto failing = saver();
    ZRSubtitleQuality missing;
    missing.url = server.url(QStringLiteral("/missing.srt"));
    missing.format = ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("srt"));
    failing->saveAsNew(missing, folder.filePath(QStringLiteral("Missing.srt")), {});
    auto unknown = saver();
    unknown->saveAsNew(track(QStringLiteral("/page.php"), "<html>not subtitles</html>", QStringLiteral("php")), folder.filePath(QStringLiteral("Page.srt")), {});
    const QList<ZRSubtitleSaver::Result> reported = results();
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].savedFiles.isEmpty());
    // A failed fetch is listed as an error, while a track of unknown format is counted apart from
    // the errors.
    EXPECT_EQ(reported[0].errors.size(), 1);
    EXPECT_EQ(reported[1].unrecognised, 1);
    EXPECT_EQ(files(), QStringList {});

    // A saver dropped before its tracks arrived (a cancelled download) gives its names back too; a file
    // someone else holds under the asked name stays as it was.
    QFile taken(folder.filePath(QStringLiteral("Clip.de.srt")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
    taken.close();
    // Made without saver(), since it never finishes and results() would wait for its spy in vain.
    auto dropped = std::make_unique<ZRSubtitleSaver>(&network);
    dropped->saveBeside({ track(QStringLiteral("/late.srt"), srtCue("Late"), QStringLiteral("srt"), QStringLiteral("de")) },
        folder.filePath(QStringLiteral("Clip.mp4")), {}, false);
    // The reserved name is a real file as soon as saveBeside() returns, before any data has
    // arrived.
    EXPECT_EQ(files(), (QStringList { QStringLiteral("Clip.de (2).srt"), QStringLiteral("Clip.de.srt") })) << "taken when asked for";
    // Happens within the 300 ms before the body is sent. The destructor has to remove the reserved
    // file, and only that one.
    dropped.reset();
    EXPECT_EQ(files(), QStringList { QStringLiteral("Clip.de.srt") });
    EXPECT_EQ(contents(taken.fileName()), "someone else's");
}
} // namespace
