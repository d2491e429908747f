/*
 * Checks the decisions around an ffmpeg run without converting any media. ZRPostprocessingPlan
 * turns a description of streams into arguments and a file extension, and ZRMediaProbe builds such
 * a description from ffprobe's JSON or from ffmpeg's own closing report. ZRFFmpegRunner is
 * exercised with ordinary system programs in place of ffmpeg, which makes timeouts, progress and
 * error text predictable.
 */
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"
#include "TrovikCore/postprocessing/ZRMediaProbe.h"
#include "TrovikCore/postprocessing/ZRPostprocessingPlan.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// Needed to read the Result out of the arguments recorded by QSignalSpy.
Q_DECLARE_METATYPE(ZRFFmpegRunner::Result)

using Operation = ZRPostprocessingPlan::Operation;

namespace {

// Describes a file with cover art and, if named, one video and one audio stream. An empty codec
// name leaves that stream out.
ZRMediaProbe::Info media(const QString& video, const QString& audio, const QString& format = QStringLiteral("matroska,webm"))
{
    ZRMediaProbe::Info info;
    info.formatName = format;
    // Numbers are given only to streams that are added. Cover art takes 0, so with a video the
    // audio is 2, and without one it is 1. The expected -map values below depend on this.
    int index = 0;
    // Cover art first: it must never be taken for the video.
    info.streams.append({ index++, "video", "mjpeg", 300, 300, 0, true });
    if (!video.isEmpty())
        info.streams.append({ index++, "video", video, 640, 360, 0, false });
    if (!audio.isEmpty())
        info.streams.append({ index++, "audio", audio, 0, 0, 2, false });
    return info;
}

} // namespace

// Each row gives a source, the operation and the exact arguments that must follow. Streams that
// fit the target are copied and the others encoded, separately for picture and sound.
TEST(PostprocessingPlan, ChoosesCopyOrEncodePerStream)
{
    const struct {
        ZRMediaProbe::Info info;
        Operation operation;
        // The rows show the two flags at work. With the first set, av1 is copied into MP4 instead
        // of being encoded to H.264. With the second set, h264 and aac are encoded although both
        // could be copied.
        ZRPostprocessingPlan::Options options;
        // Some copies need an extra argument. HEVC gets the hvc1 tag, which Apple players expect,
        // and AAC from an MPEG transport stream goes through aac_adtstoasc, because MP4 stores AAC
        // without the ADTS headers used there.
        QStringList arguments;
        // For AudioSourceFormat the extension follows the audio codec: opus gives opus, vorbis
        // gives ogg, pcm_s16le gives wav, and wmav2 goes into the general Matroska container mka.
        const char* extension;
    } cases[] = {
        { media("h264", "aac"), Operation::MP4, {}, { "-map", "0:1", "-c:v", "copy", "-map", "0:2", "-c:a", "copy", "-movflags", "+faststart" }, "mp4" },
        { media("hevc", "opus"), Operation::MP4, {},
          { "-map", "0:1", "-c:v", "copy", "-tag:v", "hvc1", "-map", "0:2", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" }, "mp4" },
        { media("av1", "mp3"), Operation::MP4, {},
          { "-map", "0:1", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-map", "0:2", "-c:a", "copy",
            "-movflags", "+faststart" }, "mp4" },
        { media("av1", "mp3"), Operation::MP4, { true, false },
          { "-map", "0:1", "-c:v", "copy", "-map", "0:2", "-c:a", "copy", "-movflags", "+faststart" }, "mp4" },
        { media("h264", "aac"), Operation::MP4, { false, true },
          { "-map", "0:1", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-map", "0:2", "-c:a", "aac",
            "-b:a", "192k", "-movflags", "+faststart" }, "mp4" },
        { media("h264", "aac", "mpegts"), Operation::MP4, {},
          { "-map", "0:1", "-c:v", "copy", "-map", "0:2", "-c:a", "copy", "-bsf:a", "aac_adtstoasc", "-movflags", "+faststart" }, "mp4" },
        { media("", "aac"), Operation::MP4, {}, { "-map", "0:1", "-c:a", "copy", "-movflags", "+faststart" }, "mp4" },
        { media("vp9", "aac"), Operation::AudioM4A, {}, { "-map", "0:2", "-vn", "-c:a", "copy" }, "m4a" },
        { media("vp9", "opus"), Operation::AudioM4A, {}, { "-map", "0:2", "-vn", "-c:a", "aac", "-b:a", "192k" }, "m4a" },
        { media("vp9", "opus"), Operation::AudioMP3, {}, { "-map", "0:2", "-vn", "-c:a", "libmp3lame", "-q:a", "2" }, "mp3" },
        { media("", "mp3"), Operation::AudioMP3, {}, { "-map", "0:1", "-vn", "-c:a", "copy" }, "mp3" },
        { media("vp9", "opus"), Operation::AudioSourceFormat, {}, { "-map", "0:2", "-vn", "-c:a", "copy" }, "opus" },
        { media("vp9", "vorbis"), Operation::AudioSourceFormat, {}, { "-map", "0:2", "-vn", "-c:a", "copy" }, "ogg" },
        { media("vp9", "pcm_s16le"), Operation::AudioSourceFormat, {}, { "-map", "0:2", "-vn", "-c:a", "copy" }, "wav" },
        { media("vp9", "wmav2"), Operation::AudioSourceFormat, {}, { "-map", "0:2", "-vn", "-c:a", "copy" }, "mka" },
    };
    for (const auto& c : cases) {
        const ZRPostprocessingPlan plan = ZRPostprocessingPlan::make(c.info, c.operation, c.options);
        // The last stream is the audio in every row, so a failing row shows up as, for example,
        // "opus/m4a".
        const QString label = c.info.streams.last().codec + u'/' + QString::fromLatin1(c.extension);
        EXPECT_TRUE(plan.isPossible()) << label.toStdString();
        // Order counts in this comparison, as ffmpeg numbers its output streams in the order of
        // the -map options.
        EXPECT_EQ(plan.streamArguments, c.arguments) << label.toStdString();
        EXPECT_EQ(plan.fileExtension, QString::fromLatin1(c.extension)) << label.toStdString();
    }
}

// A plan is impossible when the wanted kind of stream is absent. The last two lines check
// copiesOnly(), which turns false as soon as one stream must be encoded, here vp9 while aac is
// copied.
TEST(PostprocessingPlan, RefusesFilesWithoutTheNeededStreams)
{
    EXPECT_FALSE(ZRPostprocessingPlan::make(media("h264", ""), Operation::AudioMP3, {}).isPossible());
    EXPECT_FALSE(ZRPostprocessingPlan::make(media("", ""), Operation::MP4, {}).isPossible()) << "cover art alone is no video";
    EXPECT_TRUE(ZRPostprocessingPlan::make(media("h264", "aac"), Operation::MP4, {}).copiesOnly());
    EXPECT_FALSE(ZRPostprocessingPlan::make(media("vp9", "aac"), Operation::MP4, {}).copiesOnly());
}

TEST(PostprocessingPlan, ReadsProbeOutput)
{
    // ffprobe gives the duration as a string, so "12.480000" has to be converted to 12.48. The
    // audio entry has no size and no disposition, and must be accepted all the same.
    const std::optional<ZRMediaProbe::Info> info = ZRMediaProbe::parse(R"({
        "streams": [
            {"index": 0, "codec_name": "h264", "codec_type": "video", "width": 1280, "height": 720, "disposition": {"attached_pic": 0}},
            {"index": 1, "codec_name": "aac", "codec_type": "audio", "channels": 2},
            {"index": 2, "codec_name": "png", "codec_type": "video", "disposition": {"attached_pic": 1}}
        ],
        "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "12.480000"}
    })");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->formatName, QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_DOUBLE_EQ(info->duration, 12.48);
    // Stops the test on a wrong count, because the lines below reach for the streams directly.
    ASSERT_EQ(info->streams.size(), 3);
    EXPECT_EQ(info->video()->height, 720);
    EXPECT_EQ(info->audio()->channels, 2);
    // The png entry is typed as video, and only its attached_pic flag marks it as a picture.
    EXPECT_TRUE(info->streams.at(2).isAttachedPicture);

    // Input without a usable description gives no value: no text at all, an object without
    // streams, and JSON that is not an object.
    EXPECT_FALSE(ZRMediaProbe::parse("").has_value());
    EXPECT_FALSE(ZRMediaProbe::parse("{}").has_value());
    EXPECT_FALSE(ZRMediaProbe::parse("[1, 2]").has_value());
}

// What ffmpeg says of the file it wrote: the closing sizes per kind (a kind with nothing written is no
// stream) and the time of the final progress report. Without both there is no reading at all.
TEST(PostprocessingPlan, ReadsWhatFFmpegReportsItWrote)
{
    // Two reports in one stream, of which the last counts: 1200030476 microseconds are 1200.030476
    // seconds, within the 0.001 allowed around 1200.03 below. The earlier value of one second must
    // not be used.
    const QByteArray progress = "out_time_us=1000000\nprogress=continue\nframe=30000\nout_time_us=1200030476\nprogress=end\n";
    // Breaks off before progress=end, as the output of an interrupted run would.
    const QByteArray unfinished = "out_time_us=1000000\nprogress=continue\n";
    // The sizes in the last line decide the kinds: video and audio are above zero and count, while
    // subtitle and other streams at 0kB do not. The log carries a time too, but the "no final
    // report" row shows that it cannot replace the progress stream.
    const QByteArray log = "Output #0, mp4, to 'file:/tmp/a.mp4':\n  Stream #0:0: Video: h264\n"
                           "frame=30000 fps=0.0 q=-1.0 Lsize=   37338kB time=00:20:00.03 bitrate= 254.9kbits/s speed=2.7e+03x\n"
                           "video:26327kB audio:10504kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 1.378410%\n";
    const struct {
        const char* label;
        QByteArray log;
        QByteArray progress;
        std::optional<QStringList> kinds;   // none: no reading
    } cases[] = {
        { "picture and sound", log, progress, QStringList { "video", "audio" } },
        { "newer wording", "[out#0/mp4 @ 0x55] video:26327KiB audio:10504KiB subtitle:0KiB other streams:0KiB global headers:0KiB\n",
            progress, QStringList { "video", "audio" } },
        { "no sound written", "video:812kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 1%\n", progress,
            QStringList { "video" } },
        { "no closing sizes", "Conversion failed!\n", progress, std::nullopt },
        { "no final report", log, unfinished, std::nullopt },
        { "nothing", "", "", std::nullopt },
    };
    for (const auto& c : cases) {
        // The caller supplies the format name, which is expected back unchanged in formatName.
        const std::optional<ZRMediaProbe::Info> info = ZRMediaProbe::fromWriteReport(c.log, c.progress, QStringLiteral("mp4"));
        ASSERT_EQ(info.has_value(), c.kinds.has_value()) << c.label;
        // The assertion above has matched this against the row, so having no reading here is the
        // expected outcome.
        if (!info)
            continue;
        QStringList kinds;
        for (const ZRMediaProbe::Stream& stream : info->streams)
            kinds.append(stream.type);
        EXPECT_EQ(kinds, *c.kinds) << c.label;
        EXPECT_NEAR(info->duration, 1200.03, 0.001) << c.label;
        EXPECT_EQ(info->formatName, QStringLiteral("mp4")) << c.label;
    }
}

// Uses one runner for two runs in a row, which also checks that it can be started again after a
// timeout.
TEST(PostprocessingPlan, RunnerReportsTimeoutsAndMissingPrograms)
{
    ZRFFmpegRunner runner;
    QSignalSpy finished(&runner, &ZRFFmpegRunner::finished);

    runner.start(QStringLiteral("/bin/sleep"), { QStringLiteral("10") }, 200);
    // The five second wait is shorter than the sleep, so the signal can arrive in time only if the
    // limit of 200 ms takes effect.
    ASSERT_TRUE(finished.wait(5000));
    // takeFirst() empties the spy, so whatever it holds later belongs to the second run.
    ZRFFmpegRunner::Result result = finished.takeFirst().first().value<ZRFFmpegRunner::Result>();
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("sleep"))) << result.errorText.toStdString();

    runner.start(QStringLiteral("/nonexistent/ffmpeg"), {});
    // A program that cannot be started may be reported before start() returns. Waiting in that
    // case would look for a second signal that should not come.
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(5000));
    }
    result = finished.takeFirst().first().value<ZRFFmpegRunner::Result>();
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("could not be started"))) << result.errorText.toStdString();
    // A failed start must be reported once, with no extra signal left over.
    EXPECT_TRUE(finished.isEmpty());
}

// A shell command imitates ffmpeg, with progress on standard output and messages on standard
// error, and ends with exit code 1.
TEST(PostprocessingPlan, RunnerReadsProgressAndTheErrorTail)
{
    ZRFFmpegRunner runner;
    QSignalSpy finished(&runner, &ZRFFmpegRunner::finished);
    QList<double> seconds;
    // Connected before the start so that the first report is not lost.
    QObject::connect(&runner, &ZRFFmpegRunner::progress, [&](double value) { seconds.append(value); });
    // Progress lines as ffmpeg prints them, then an error on standard error and, at level "info", the closing counts.
    runner.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"),
        QStringLiteral("printf 'frame=1\\nout_time_us=500000\\nprogress=continue\\nout_time_us=1250000\\nprogress=end\\n'; "
                       "printf 'noise\\n\\nfirst problem\\nsecond problem\\nInvalid data found when processing input\\n' >&2; "
                       "printf 'frame= 4284 fps=0.0 q=-1.0 Lsize=    5298kB time=00:02:51.39\\n"
                       "video:3724kB audio:1500kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 1.4%%\\n' >&2; exit 1") });
    ASSERT_TRUE(finished.wait(5000));
    const ZRFFmpegRunner::Result result = finished.first().first().value<ZRFFmpegRunner::Result>();
    // Times arrive in microseconds and are passed on in seconds: 500000 becomes 0.5 and 1250000
    // becomes 1.25.
    EXPECT_EQ(seconds, (QList<double> { 0.5, 1.25 }));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, 1);
    // Three lines of the error output remain. The blank line and the closing frame and size counts
    // are left out, and "noise" is dropped because three later messages follow it.
    EXPECT_EQ(result.errorText, QStringLiteral("first problem\nsecond problem\nInvalid data found when processing input"));
}
