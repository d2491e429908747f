/*
 * Checks how a downloaded video is copied into a media library. addFile() chooses a folder by
 * kind, builds the file name from the title and returns the path of the copy, or nothing on
 * failure. The library folder is a static preference that the fixture points at a temporary folder
 * and clears afterwards. Most of the tests guard the library: existing files stay as they are,
 * titles cannot lead outside it, and names fit the file system.
 */
#include "PlomtideUI/PTMediaAppsAppleScriptSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using VideoKind = PTMediaAppsAppleScriptSupport::VideoKind;

namespace {
// A missing file reads as empty, so comparing with real text also proves that the file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PTMediaAppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PTMediaAppsAppleScriptSupport::mediaLibraryFolder.set(library.path());
        // Closed at the end of SetUp(), which flushes the bytes before a test copies the file.
        QFile file(source.filePath(QStringLiteral("download.mp4")));
        file.open(QIODevice::WriteOnly);
        file.write("new video");
    }
    void TearDown() override { PTMediaAppsAppleScriptSupport::mediaLibraryFolder.set(std::nullopt); }

    std::optional<QString> add(VideoKind kind, const QString& name, const QString& showName = {})
    {
        return PTMediaAppsAppleScriptSupport::addFile(source.filePath(QStringLiteral("download.mp4")), kind,
            QStringLiteral("Library"), name, QString(), showName);
    }

    // Kept apart from the source, so whatever appears in here was put there by addFile() or by the
    // test itself.
    QTemporaryDir library;
    QTemporaryDir source;
};
} // namespace

TEST_F(PTMediaAppsTest, CopiesIntoTheFolderOfItsKind)
{
    const std::optional<QString> movie = add(VideoKind::Movie, QStringLiteral("Big Buck Bunny"));
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(*movie, library.filePath(QStringLiteral("Movies/Big Buck Bunny.mp4")));
    EXPECT_EQ(contents(*movie), "new video");
    EXPECT_TRUE(QFile::exists(source.filePath(QStringLiteral("download.mp4")))); // a copy, the download stays

    EXPECT_EQ(add(VideoKind::Music, QStringLiteral("Song")), std::optional(library.filePath(QStringLiteral("Music/Song.mp4"))));
    // A show adds a folder level of its own between the kind and the file.
    EXPECT_EQ(add(VideoKind::TVShow, QStringLiteral("Pilot"), QStringLiteral("The Show")),
        std::optional(library.filePath(QStringLiteral("TV Shows/The Show/Pilot.mp4"))));
}

TEST_F(PTMediaAppsTest, NeverReplacesAFileInTheLibrary)
{
    QDir().mkpath(library.filePath(QStringLiteral("Movies")));
    QFile existing(library.filePath(QStringLiteral("Movies/Clip.mp4")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    // Closing writes the text to disk, so the last check compares real contents.
    existing.close();

    // "Clip" is taken, so the copy gets the number 2. The next call finds both names taken and
    // moves on to 3.
    EXPECT_EQ(add(VideoKind::Movie, QStringLiteral("Clip")), std::optional(library.filePath(QStringLiteral("Movies/Clip 2.mp4"))));
    EXPECT_EQ(add(VideoKind::Movie, QStringLiteral("Clip")), std::optional(library.filePath(QStringLiteral("Movies/Clip 3.mp4"))));
    EXPECT_EQ(contents(existing.fileName()), "the user's own file");
}

TEST_F(PTMediaAppsTest, TitlesStayInsideTheLibrary)
{
    // Separators become dashes and leading dots go: "../../escape" turns into "..-..-escape" and
    // then "-..-escape". A title with nothing left becomes "Untitled". The rows share one library,
    // so their order matters: ".." gets "Untitled 2" because the row of spaces has already taken
    // the first name.
    const struct {
        const char* title;
        const char* expectedFile;
    } cases[] = {
        { "../../escape", "Movies/-..-escape.mp4" },
        { "a/b\\c", "Movies/a-b-c.mp4" },
        { ".hidden", "Movies/hidden.mp4" },
        { "   ", "Movies/Untitled.mp4" },
        { "..", "Movies/Untitled 2.mp4" },
        { ":resource", "Movies/:resource.mp4" },
    };
    for (const auto& entry : cases) {
        const std::optional<QString> added = add(VideoKind::Movie, QString::fromUtf8(entry.title));
        ASSERT_TRUE(added.has_value()) << entry.title;
        EXPECT_EQ(*added, library.filePath(QString::fromUtf8(entry.expectedFile))) << entry.title;
        // The canonical path has links and ".." resolved, so this compares real locations. Both
        // sides need it, as the temporary folder may itself be reached through a link.
        EXPECT_TRUE(QFileInfo(*added).canonicalFilePath().startsWith(QFileInfo(library.path()).canonicalFilePath()));
    }
}

TEST_F(PTMediaAppsTest, LongTitlesInAnyScriptAreShortenedToANameTheFileSystemTakes)
{
    // The limit of 255 counts UTF-8 bytes, not characters. These 120 characters take 3 bytes each,
    // 360 in all, and the 80 emoji take 4 each, 320 in all, so both are too long despite their
    // modest length.
    const QString cjk = QString(120, QChar(0x6620));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC").repeated(80);
    for (const QString& title : { cjk, emoji, QString(400, u'a') }) {
        // The title doubles as the show name, so the folder name has to be shortened as well.
        const std::optional<QString> added = add(VideoKind::TVShow, title, title);
        ASSERT_TRUE(added.has_value()) << title.size();
        const QFileInfo file(*added);
        EXPECT_LE(file.fileName().toUtf8().size(), 255);
        EXPECT_LE(file.dir().dirName().toUtf8().size(), 255);
        // The name may only be cut at its end. A character split in the middle of its bytes would
        // not read back as part of the title.
        EXPECT_TRUE(title.startsWith(file.completeBaseName()));
        EXPECT_FALSE(file.completeBaseName().isEmpty());
        EXPECT_EQ(contents(*added), "new video");
    }
}

TEST_F(PTMediaAppsTest, AMissingFileIsNotAdded)
{
    EXPECT_FALSE(PTMediaAppsAppleScriptSupport::addFile(source.filePath(QStringLiteral("gone.mp4")), VideoKind::Movie,
        QStringLiteral("Library"), QStringLiteral("Gone"), {}, {}).has_value());
    // A failed call must not leave even the folder for the kind behind.
    EXPECT_FALSE(QDir(library.filePath(QStringLiteral("Movies"))).exists());
}
