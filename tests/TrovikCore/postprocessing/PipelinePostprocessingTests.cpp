/*
 * Runs whole downloads against a local server and checks what postprocessing leaves in the
 * destination folder, whether the work is done by ffmpeg, a custom script or an outside conversion
 * program. A test encodes a clip, hands it to the fixture's download() to be served and wrapped in
 * a configured downloader, starts that downloader and waits in finishes() before reading its
 * error, file URL and folder. Settings reach the downloader by two routes, the option set on the
 * object and the global ZREnginePreferences, and the tests fill in both before start(). Scripts
 * written on the spot stand in for outside programs and record the arguments they receive.
 */
#include "PipelineTestSupport.h"
#include "PlomtideCore/PTFFmpegLocator.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;
using Option = ZRDownloader::PostProcessingOption;

namespace {

// Sources, scripts and recordings go to `media`, while downloads land in `folder`. Keeping the two
// apart lets a test compare the full listing of `folder` with the one file it expects.
class PipelinePostprocessingTest : public MediaServerTest {
protected:
    void SetUp() override
    {
        MediaServerTest::SetUp();
        // Preferences are global, so this one is set again for each test rather than once.
        ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
    }

    // A download of `file` served at `path`, into the test folder, titled `title`.
    std::unique_ptr<HTTPDirectDownloader> download(const QString& path, const QString& file, Option option,
        const QString& title = QStringLiteral("Clip"))
    {
        server.serveFile(path, file, "video/x-matroska");
        auto downloader = std::make_unique<HTTPDirectDownloader>(server.url(path), ZRDownloadQualities::empty());
        downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(folder.path()));
        downloader->setPostprocessingOption(option);
        ZRDownloader::Metadata metadata;
        // The title names the saved file while the extension comes from the download or its
        // conversion: "Clip" served at /clip.mkv is saved as Clip.mkv, and becomes Clip.mp4 under
        // the MP4 option.
        metadata.title = title;
        downloader->setMetadata(metadata);
        // The downloader is returned before it is started, so that a caller can still attach a
        // state recorder or choose a preset.
        return downloader;
    }

    // Sorted by name, so the result can be compared with a fixed list. Directories and hidden
    // files are not listed.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // A shell script runnable by its owner only.
    static QString writeProgram(const QString& path, const QByteArray& body)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // Closing flushes the text and must come before the script is run: Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

} // namespace

// Takes one H.264 and AAC source through several options and checks the file name, the codecs, the
// states passed through and the final progress of each result.
TEST_F(PipelinePostprocessingTest, OptionsTurnTheDownloadIntoTheAskedFile)
{
    const QString mkv = makeMedia(tools, media.filePath("clip.mkv"), { "-c:v", "libx264", "-c:a", "aac" });
    // Only the AsSetInSettings row should follow this. The MP4 and None rows run under the same
    // setting and must still keep their picture.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::AudioOnly);
    const struct {
        Option option;
        AudioFormatPreference audioFormat;
        const char* expectedFile;
        QStringList expectedCodecs;
    } cases[] = {
        { Option::MP4, AudioFormatPreference::M4A, "Clip.mp4", { "h264", "aac" } },
        { Option::AudioOnly, AudioFormatPreference::M4A, "Clip.m4a", { "aac" } },
        { Option::AudioOnly, AudioFormatPreference::MP3, "Clip.mp3", { "mp3" } },
        // Following the setting, which is audio only here.
        { Option::AsSetInSettings, AudioFormatPreference::MP3, "Clip.mp3", { "mp3" } },
        { Option::None, AudioFormatPreference::M4A, "Clip.mkv", { "h264", "aac" } },
    };
    for (const auto& testCase : cases) {
        // Two rows produce Clip.mp3, so the output of the earlier one has to be gone first.
        // removeRecursively() deletes the folder itself as well, which is why it is created again.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        ZREnginePreferences::audioFormatPreference.set(testCase.audioFormat);
        auto downloader = download(QStringLiteral("/clip.mkv"), mkv, testCase.option);
        // Recording starts before start(), otherwise the earliest states could be missed.
        const auto states = recordStates(*downloader);
        downloader->start();
        ASSERT_TRUE(finishes(*downloader)) << testCase.expectedFile;
        ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
        // The exact list also proves that the downloaded Clip.mkv is gone after a conversion and
        // that no temporary file stays behind.
        EXPECT_EQ(files(), QStringList { QString::fromLatin1(testCase.expectedFile) });
        EXPECT_EQ(downloader->fileURL().toLocalFile(), folder.filePath(QString::fromLatin1(testCase.expectedFile)));
        EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), testCase.expectedCodecs) << testCase.expectedFile;
        // With Option::None the download must go to Finished without ever entering Postprocessing.
        const bool converts = testCase.option != Option::None;
        EXPECT_EQ(states->contains(State::Postprocessing), converts) << testCase.expectedFile;
        EXPECT_EQ(states->last(), State::Finished);
        EXPECT_DOUBLE_EQ(downloader->progress().fraction, 1.0);
    }
}

namespace {
// An ffmpeg whose disk fills up: it writes part of its output, then fails the way ffmpeg does.
// ffprobe beside it is the real one, so the file is read as it is.
QString installFullDiskFFmpeg(const ZRFFmpegLocator::Tools& tools, const QString& folder)
{
    const QString ffmpeg = folder + QStringLiteral("/ffmpeg");
    QFile script(ffmpeg);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The empty loop leaves `last` holding the final argument, which is the output path.
    // "${last#file:}" drops a leading "file:", so file:/tmp/a.mp4 is written as /tmp/a.mp4. The
    // 65536 zero bytes are the partial output that the caller has to clear away.
    script.write("#!/bin/sh\n"
                 "for last; do :; done\n"
                 "head -c 65536 /dev/zero > \"${last#file:}\"\n"
                 "echo 'Error writing trailer: No space left on device' >&2\n"
                 "exit 1\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Creating the link fails if the name is taken, so the folder passed in must not hold an
    // ffprobe yet.
    EXPECT_TRUE(QFile::link(tools.ffprobe, folder + QStringLiteral("/ffprobe")));
    return ffmpeg;
}
} // namespace

// Crosses two kinds of failure with both values of the keep setting. All four runs must end with
// the same single file, the download itself.
TEST_F(PipelinePostprocessingTest, AFailedConversionEndsWithItsReasonAndAlwaysKeepsTheDownloadedFile)
{
    const QString mkv = makeMedia(tools, media.filePath("clip.mkv"), { "-c:v", "libx264", "-c:a", "aac" });
    QFile broken(media.filePath("broken.mkv"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A run of one repeated letter has no container header, so there are no streams to find in it.
    broken.write(QByteArray(20000, 'x'));
    broken.close();
    // Must live until the loop is over: the folder is deleted with this object, and the custom
    // ffmpeg path points into it.
    QTemporaryDir fakeTools;
    const QString fullDiskFFmpeg = installFullDiskFFmpeg(tools, fakeTools.path());
    const struct {
        const char* name;
        QString served;
        QString ffmpeg;
        const char* reason;
    } cases[] = {
        { "unreadable file", broken.fileName(), QString(), "" },
        { "disk full while converting", mkv, fullDiskFFmpeg, "No space left on device" },
    };
    for (const auto& testCase : cases) {
        // The setting is about files of failed downloads; the download itself succeeded here.
        for (const bool keep : { true, false }) {
            QDir(folder.path()).removeRecursively();
            QDir().mkpath(folder.path());
            ZREnginePreferences::keepsFilesOfFailedDownloads.set(keep);
            // Set anew for each run. A case without its own ffmpeg clears the custom path, so the
            // program used by another case cannot carry over.
            PTFFmpegLocator::customFFmpegPath.set(testCase.ffmpeg.isEmpty() ? std::nullopt : std::optional<QString>(testCase.ffmpeg));
            auto downloader = download(QStringLiteral("/clip.mkv"), testCase.served, Option::MP4);
            downloader->start();
            ASSERT_TRUE(finishes(*downloader)) << testCase.name;
            ASSERT_TRUE(downloader->error().has_value()) << testCase.name;
            const QString message = downloader->error()->message;
            EXPECT_TRUE(message.startsWith(QStringLiteral("Postprocessing failed:"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromLatin1(testCase.reason))) << message.toStdString();
            // The download succeeded and only the conversion failed, so the error must not invite
            // another attempt.
            EXPECT_FALSE(downloader->error()->isRetryable());
            // Clip.mkv alone means that the partial output was removed too, including the 65536
            // bytes written by the full disk script.
            EXPECT_EQ(files(), QStringList { QStringLiteral("Clip.mkv") }) << testCase.name << " keep " << keep;
            EXPECT_EQ(downloader->fileURL().toLocalFile(), folder.filePath(QStringLiteral("Clip.mkv"))) << testCase.name;
        }
    }
    // The path is a global setting and names a program in a folder that disappears when this test
    // returns.
    PTFFmpegLocator::customFFmpegPath.set(std::nullopt);
}

// The script receives the path twice, as its first argument and in TROVIK_FILE, and both must
// match the saved file byte for byte.
TEST_F(PipelinePostprocessingTest, TheCustomScriptGetsTheFileNameLiterally)
{
    const QString mkv = makeMedia(tools, media.filePath("clip.mkv"), { "-c:v", "libx264", "-c:a", "aac" });
    const QString record = media.filePath("received.txt");
    // The script prints each value on a line of its own into the record file, which lies outside
    // the download folder.
    const QString script = writeProgram(media.filePath("script.sh"),
        "printf '%s\\n' \"$1\" \"$TROVIK_FILE\" > \"" + record.toUtf8() + "\"\necho done with it\n");
    ZREnginePreferences::customPostprocessingScriptPath.set(script);

    // If this name were ever pasted into a shell command, the quotes would break it apart and the
    // substitution would create a file called "pwned".
    const QString title = QStringLiteral("my clip 'one' \"two\" $(touch pwned)");
    auto downloader = download(QStringLiteral("/clip.mkv"), mkv, Option::CustomScript, title);
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    const QString file = downloader->fileURL().toLocalFile();
    // Makes sure the title kept its shell characters on the way to a file name. Had they been
    // replaced, the checks below would prove nothing.
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QStringLiteral("$(touch pwned)"))) << file.toStdString();
    EXPECT_EQ(contents(record), (file + u'\n' + file + u'\n').toUtf8());
    // A relative touch lands in the working directory of whichever shell ran it, so both the
    // download folder and the directory of the test process are checked.
    EXPECT_FALSE(QFile::exists(folder.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

// Covers options that hand the file to something outside. This test sets neither a script path nor
// an application path, which is the state the two messages describe.
TEST_F(PipelinePostprocessingTest, HandOffsThatCannotRunFailClearly)
{
    const QString mkv = makeMedia(tools, media.filePath("clip.mkv"), { "-c:v", "libx264", "-c:a", "aac" });
    const struct {
        Option option;
        const char* message;
    } cases[] = { { Option::CustomScript, "No custom postprocessing script is set." }, { Option::Vantile, "Vantile is not installed." } };
    ZREnginePreferences::keepsFilesOfFailedDownloads.set(true);
    for (const auto& testCase : cases) {
        auto downloader = download(QStringLiteral("/clip.mkv"), mkv, testCase.option);
        downloader->start();
        ASSERT_TRUE(finishes(*downloader));
        ASSERT_TRUE(downloader->error().has_value());
        // Only the end is compared, which leaves room for a prefix such as the "Postprocessing
        // failed:" seen with failed conversions.
        EXPECT_TRUE(downloader->error()->message.endsWith(QString::fromLatin1(testCase.message))) << downloader->error()->message.toStdString();
        // The folder is not emptied between the two cases, so the check follows the downloader's
        // own URL instead of the listing.
        EXPECT_TRUE(QFile::exists(downloader->fileURL().toLocalFile()));
    }
}

// A preset set on the download wins, and without one the preset from the settings is passed on.
TEST_F(PipelinePostprocessingTest, TheConversionProgramGetsTheDownloadsOwnPresetElseTheSettingsOne)
{
    const QString mkv = makeMedia(tools, media.filePath("clip.mkv"), { "-c:v", "libx264", "-c:a", "aac" });
    const QString record = media.filePath("received.txt");
    // "$@" expands to every argument separately, so the record holds one argument per line and
    // shows exactly where each begins and ends.
    const QString program = writeProgram(media.filePath("vantile"), "printf '%s\\n' \"$@\" > \"" + record.toUtf8() + "\"\n");
    ZREnginePreferences::vantileApplicationPath.set(program);
    // Opening for writing is enough to create an empty file, and the QFile closes it on return.
    // Only the path is used afterwards.
    auto preset = [&](const char* name) {
        QFile file(media.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    const QString own = preset("Phone.preset");
    const QString setting = preset("TV.preset");
    ZREnginePreferences::vantilePreset.set(setting);

    // The first pass expects Phone.preset although the setting names TV.preset. The second has no
    // choice of its own and expects TV.preset.
    for (const std::optional<QString>& chosen : { std::optional<QString>(own), std::optional<QString>() }) {
        SCOPED_TRACE(chosen.value_or(QStringLiteral("none")).toStdString());
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        auto downloader = download(QStringLiteral("/clip.mkv"), mkv, Option::Vantile);
        downloader->setVantilePreset(chosen);
        downloader->start();
        ASSERT_TRUE(finishes(*downloader));
        ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
        const QString file = downloader->fileURL().toLocalFile();
        // Four lines are expected: --preset, the preset path, -- and the file. By common
        // convention "--" ends the options, so a file name starting with a dash is not read as
        // one.
        EXPECT_EQ(contents(record), (QStringList { "--preset", chosen.value_or(setting), "--", file }.join(u'\n') + u'\n').toUtf8());
    }
}
