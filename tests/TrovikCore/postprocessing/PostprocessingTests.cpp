/*
 * Runs ZRPostprocessor with the real ffmpeg tools on short clips and checks the resulting files.
 * The fixture creates a source in a temporary folder, postprocess() starts one operation and
 * await() holds the test until the finished signal has delivered a Result. The recurring rule is
 * about the folder: a success replaces the source with one new file, and a failure or cancellation
 * leaves the source alone with no partial output beside it. Tests that need another order of
 * calls, such as cancelling, create the postprocessor and its spy themselves.
 */
#include "PipelineTestSupport.h"

#include "TrovikCore/postprocessing/ZRPostprocessor.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets await() convert the recorded signal argument back to a Result.
Q_DECLARE_METATYPE(ZRPostprocessor::Result)

using Operation = ZRPostprocessor::Operation;

namespace {

class PostprocessingTest : public PipelineTestSupport::FFmpegTest {
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked here
        // before going on.
        if (IsSkipped())
            return;
        ASSERT_TRUE(folder.isValid());
    }

    // A one-second clip made by ffmpeg itself; the name is hostile on purpose.
    QString makeMedia(const QString& extension, const QStringList& codecs, const QString& name = QStringLiteral("clip 'one' $(x)"))
    {
        return PipelineTestSupport::makeMedia(tools, folder.filePath(name + u'.' + extension), codecs);
    }

    ZRMediaProbe::Info probe(const QString& path)
    {
        const std::optional<ZRMediaProbe::Info> info = PipelineTestSupport::probe(tools, path);
        EXPECT_TRUE(info.has_value()) << path.toStdString();
        // An unreadable file is recorded as a failure and then yields an empty Info, so the caller
        // can finish its other checks.
        return info.value_or(ZRMediaProbe::Info());
    }

    QStringList codecsOf(const QString& path) { return PipelineTestSupport::codecsOf(tools, path); }

    // Expects a spy that was connected before the work began. A signal that has already arrived is
    // used at once, because wait() would look for another.
    ZRPostprocessor::Result await(ZRPostprocessor& postprocessor, QSignalSpy& finished)
    {
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(60000));
        }
        EXPECT_EQ(finished.size(), 1);
        // By the time finished has been delivered, the postprocessor must no longer count as
        // running.
        EXPECT_FALSE(postprocessor.isRunning());
        return finished.isEmpty() ? ZRPostprocessor::Result() : finished.first().first().value<ZRPostprocessor::Result>();
    }

    ZRPostprocessor::Result postprocess(const QString& input, Operation operation)
    {
        ZRPostprocessor postprocessor(tools);
        QSignalSpy finished(&postprocessor, &ZRPostprocessor::finished);
        ZRPostprocessor::Request request;
        request.inputPath = input;
        request.operation = operation;
        postprocessor.start(request);
        // The postprocessor is local, so the result has to be awaited here, before the object is
        // destroyed.
        return await(postprocessor, finished);
    }

    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // Sources and results share this folder, which is removed with everything in it when the
    // fixture is destroyed.
    QTemporaryDir folder;
};

} // namespace

// The first row already fits MP4. The second has codecs that must be encoded to h264 and aac, and
// the third arrives in a transport stream.
TEST_F(PostprocessingTest, MakesMP4ByCopyingOrEncodingWhatDoesNotFit)
{
    const struct {
        const char* container;
        QStringList codecs;
        QStringList expected;
    } cases[] = {
        { "mkv", { "-c:v", "libx264", "-c:a", "aac" }, { "h264", "aac" } },
        { "mkv", { "-c:v", "mpeg4", "-c:a", "flac" }, { "h264", "aac" } },
        { "ts", { "-c:v", "libx264", "-c:a", "aac", "-f", "mpegts" }, { "h264", "aac" } }, // as HLS delivers it
    };
    for (const auto& c : cases) {
        const QString input = makeMedia(QString::fromLatin1(c.container), c.codecs);
        const ZRPostprocessor::Result result = postprocess(input, Operation::MP4);
        ASSERT_TRUE(result.succeeded) << result.errorText.toStdString();
        EXPECT_EQ(result.outputPath, folder.filePath(QStringLiteral("clip 'one' $(x).mp4")));
        EXPECT_EQ(codecsOf(result.outputPath), c.expected) << c.container;
        // The clip lasts one second, and the loose lower bound allows for small differences in
        // length between containers and encoders.
        EXPECT_GT(probe(result.outputPath).duration, 0.5);
        EXPECT_EQ(files(), QStringList { QStringLiteral("clip 'one' $(x).mp4") }) << "the original is replaced";
        // All rows lead to the same output name. A leftover file would push the next result to a
        // name ending in " 2".
        QFile::remove(result.outputPath);
    }
}

// Covers fixed targets and the source format. For the latter the extension depends on the codec
// found: flac stays .flac, while aac goes into .m4a.
TEST_F(PostprocessingTest, ExtractsAudio)
{
    const struct {
        Operation operation;
        QStringList sourceCodecs;
        const char* fileName;
        const char* codec;
    } cases[] = {
        { Operation::AudioM4A, { "-c:v", "libx264", "-c:a", "aac" }, "clip 'one' $(x).m4a", "aac" },
        { Operation::AudioM4A, { "-c:v", "libx264", "-c:a", "flac" }, "clip 'one' $(x).m4a", "aac" },
        { Operation::AudioMP3, { "-c:v", "libx264", "-c:a", "aac" }, "clip 'one' $(x).mp3", "mp3" },
        { Operation::AudioSourceFormat, { "-c:v", "libx264", "-c:a", "flac" }, "clip 'one' $(x).flac", "flac" },
        { Operation::AudioSourceFormat, { "-c:v", "libx264", "-c:a", "aac" }, "clip 'one' $(x).m4a", "aac" },
    };
    for (const auto& c : cases) {
        const QString input = makeMedia(QStringLiteral("mkv"), c.sourceCodecs);
        const ZRPostprocessor::Result result = postprocess(input, c.operation);
        ASSERT_TRUE(result.succeeded) << result.errorText.toStdString();
        EXPECT_EQ(result.outputPath, folder.filePath(QString::fromUtf8(c.fileName)));
        // A list with a single codec shows that the video stream was dropped as well as that the
        // sound has the right format.
        EXPECT_EQ(codecsOf(result.outputPath), QStringList { QString::fromLatin1(c.codec) }) << c.fileName;
        EXPECT_EQ(files(), QStringList { QString::fromUtf8(c.fileName) });
        QFile::remove(result.outputPath);
    }
}

// With talk.mp4 already taken, the result must move to "talk 2.mp4" and leave the other file's
// content alone.
TEST_F(PostprocessingTest, NeverOverwritesAnotherFile)
{
    const QString input = makeMedia(QStringLiteral("mkv"), { "-c:v", "libx264", "-c:a", "aac" }, QStringLiteral("talk"));
    QFile existing(folder.filePath(QStringLiteral("talk.mp4")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not ours");
    existing.close();

    const ZRPostprocessor::Result result = postprocess(input, Operation::MP4);

    ASSERT_TRUE(result.succeeded) << result.errorText.toStdString();
    EXPECT_EQ(result.outputPath, folder.filePath(QStringLiteral("talk 2.mp4")));
    // The same QFile is opened again for reading, so the bytes come from the disk after the
    // conversion.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not ours"));
}

TEST_F(PostprocessingTest, OutputOfAFileNamedWithALeadingColonStaysBesideIt)
{
    // Qt would read ":talk.mp4" as a resource path instead of a file in the folder.
    const QString absoluteFolder = QFileInfo(folder.path()).absoluteFilePath();
    // The file itself is not created, since outputPath() is asked here only for a name beside it.
    const QString input = absoluteFolder + QStringLiteral("/:talk.mkv");
    EXPECT_EQ(ZRPostprocessor::outputPath(input, QStringLiteral("mp4")), absoluteFolder + QStringLiteral("/:talk.mp4"));
    // Occupying the first choice makes the second call move on to a numbered name, which must keep
    // the leading colon as well.
    QFile taken(absoluteFolder + QStringLiteral("/:talk.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(ZRPostprocessor::outputPath(input, QStringLiteral("mp4")), absoluteFolder + QStringLiteral("/:talk 2.mp4"));
}

// The input has a plausible extension but no readable content, so the failure comes from the data
// and not from the name.
TEST_F(PostprocessingTest, FailedConversionSaysWhyAndKeepsTheOriginal)
{
    const QString input = folder.filePath(QStringLiteral("broken.mp4"));
    QFile garbage(input);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();

    const ZRPostprocessor::Result result = postprocess(input, Operation::AudioMP3);

    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.errorText.isEmpty());
    // Either wording is accepted, the file name or ffmpeg's own phrase for unreadable input.
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("broken.mp4")) || result.errorText.contains(QStringLiteral("Invalid data")))
        << result.errorText.toStdString();
    EXPECT_TRUE(result.originalKept);
    EXPECT_EQ(files(), QStringList { QStringLiteral("broken.mp4") }) << "no partial file stays";
}

TEST_F(PostprocessingTest, VideoOnlyFileCannotBecomeAudio)
{
    // "-map 0:v" selects only the video of the generated source, which leaves a valid clip without
    // sound.
    const QString input = makeMedia(QStringLiteral("mkv"), { "-map", "0:v", "-c:v", "libx264" }, QStringLiteral("silent"));
    const ZRPostprocessor::Result result = postprocess(input, Operation::AudioM4A);
    EXPECT_FALSE(result.succeeded);
    // This reason is compared in full because it is the postprocessor's own sentence, unlike the
    // ffmpeg messages above.
    EXPECT_EQ(result.errorText, QStringLiteral("The file holds no audio."));
    EXPECT_TRUE(result.originalKept);
    EXPECT_EQ(files(), QStringList { QStringLiteral("silent.mkv") });
}

// The flag passed to convertSubtitles() decides: true keeps the file as it is, false converts it
// to SRT. The kept run comes first because a conversion replaces the source.
TEST_F(PostprocessingTest, SubtitlesBecomeSRTUnlessKeptAsTheyAre)
{
    // The name has two dots, and only the last part may change, so the language mark survives in
    // talk.en.srt.
    const QString input = folder.filePath(QStringLiteral("talk.en.vtt"));
    QFile vtt(input);
    ASSERT_TRUE(vtt.open(QIODevice::WriteOnly));
    vtt.write("WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nHello, <b>world</b>\n\n00:00:02.000 --> 00:00:03.000\nSecond line\n");
    vtt.close();

    {
        ZRPostprocessor postprocessor(tools);
        QSignalSpy finished(&postprocessor, &ZRPostprocessor::finished);
        postprocessor.convertSubtitles(input, true);
        const ZRPostprocessor::Result kept = await(postprocessor, finished);
        EXPECT_TRUE(kept.succeeded);
        // Keeping the subtitles counts as a success whose output is the input itself.
        EXPECT_EQ(kept.outputPath, input);
    }

    ZRPostprocessor postprocessor(tools);
    QSignalSpy finished(&postprocessor, &ZRPostprocessor::finished);
    postprocessor.convertSubtitles(input, false);
    const ZRPostprocessor::Result result = await(postprocessor, finished);
    ASSERT_TRUE(result.succeeded) << result.errorText.toStdString();
    EXPECT_EQ(result.outputPath, folder.filePath(QStringLiteral("talk.en.srt")));
    QFile srt(result.outputPath);
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    const QByteArray text = srt.readAll();
    // SRT numbers its cues and writes a comma before the milliseconds, so 00:00:01.500 becomes
    // 00:00:01,500. Both kinds of line ending are accepted.
    EXPECT_TRUE(text.startsWith("1\r\n00:00:00,000 --> 00:00:01,500") || text.startsWith("1\n00:00:00,000 --> 00:00:01,500"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Second line"));
    EXPECT_EQ(files(), QStringList { QStringLiteral("talk.en.srt") });
}

TEST_F(PostprocessingTest, CancelStopsFFmpegAndKeepsTheOriginal)
{
    // The same codecs had to be encoded for MP4 in the first test, so the conversion is more than
    // a quick copy.
    const QString input = makeMedia(QStringLiteral("mkv"), { "-c:v", "mpeg4", "-c:a", "flac" }, QStringLiteral("long"));
    ZRPostprocessor postprocessor(tools);
    QSignalSpy finished(&postprocessor, &ZRPostprocessor::finished);
    ZRPostprocessor::Request request;
    request.inputPath = input;
    request.operation = Operation::MP4;
    postprocessor.start(request);
    // No event loop has run since start(), so the cancellation arrives at the earliest possible
    // moment. It must still end in one finished signal, which await() checks.
    postprocessor.cancel();
    const ZRPostprocessor::Result result = await(postprocessor, finished);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.originalKept);
    EXPECT_EQ(files(), QStringList { QStringLiteral("long.mkv") });
}
