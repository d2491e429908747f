/*
 * Checks how download names are built and made fit for a file system. Text passes through three
 * stages: cleanedSegment turns any string into one path segment, fileName fills a format's tokens
 * from a ZRFileNameValues and adds the extension, and uniqueTargetPath numbers the name until it
 * is free in a folder. Limits are counted in UTF-8 bytes, 255 for a segment and 250 for a built
 * name. Tests that touch the disk work in temporary folders under the test root.
 */
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// What every cleaned name must satisfy, whatever went in.
void expectSafeSegment(const QString& name, qsizetype maximumBytes, const QString& input)
{
    const std::string context = "input: " + input.toStdString() + " -> " + name.toStdString();
    EXPECT_FALSE(name.isEmpty()) << context;
    EXPECT_FALSE(name.contains(u'/')) << context;
    EXPECT_FALSE(name.contains(QChar(0))) << context;
    EXPECT_FALSE(name.startsWith(u'.')) << context;
    // The limit is in bytes, not characters: 150 "é" are 300 bytes and too long.
    EXPECT_LE(name.toUtf8().size(), maximumBytes) << context;
    // Half of a surrogate pair cannot be written as UTF-8 and would come back as a replacement
    // character, so the round trip shows a bad cut.
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "cut inside a character: " << context;
    for (const QChar character : name)
        EXPECT_NE(character.category(), QChar::Other_Control) << context;
}

// Fields not set here stay at their defaults and count as unknown, so tests add just the ones they
// need.
ZRFileNameValues song()
{
    ZRFileNameValues values;
    values.title = QStringLiteral("Song");
    values.extension = QStringLiteral("mp4");
    values.url = QUrl(QStringLiteral("https://www.example.com/watch?v=1"));
    return values;
}

// A failed ASSERT leaves only this helper; the calling test carries on with the failure recorded.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

const QString longMultibyte = QString(150, QChar(0x00E9)); // 300 bytes of "é"
} // namespace

TEST(FileNameBuilder, CleanedSegmentMakesOneSafeSegment)
{
    // Leading dots and spaces go and each slash becomes a dash, so "../../etc/passwd" loses its
    // first ".." and gives "-..-etc-passwd". Line breaks and tabs collapse into one space, while
    // other control characters vanish without a trace. Trailing dots stay, and a name with nothing
    // left becomes "Untitled".
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        { "Normal Title", "Normal Title" },
        { "../../etc/passwd", "-..-etc-passwd" },
        { "/abs", "-abs" },
        { "AC/DC", "AC-DC" },
        { "..", "Untitled" },
        { ".", "Untitled" },
        { ".hidden", "hidden" },
        { " . .x", "x" },
        { QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "ab" },
        { "line one\nline two\t\r end ", "line one line two end" },
        { "\x01\x02\x7f", "Untitled" },
        { "", "Untitled" },
        { "   ", "Untitled" },
        { "trailing dots...", "trailing dots..." },
        { "日本語のタイトル", "日本語のタイトル" },
    };
    for (const auto& c : cases) {
        const QString cleaned = ZRFileNameBuilder::cleanedSegment(c.input);
        EXPECT_EQ(cleaned, c.expected) << c.input.toStdString();
        expectSafeSegment(cleaned, 255, c.input);
    }
}

TEST(FileNameBuilder, LongTextIsCutAtWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(75);          // 300 bytes
    const QString combining = QString::fromUtf8("e\xCC\x81").repeated(100);            // 300 bytes
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9").repeated(30); // 11 bytes each
    // The expected size is the largest whole number of characters within 255 bytes: 127 × 2 = 254
    // for "é", 63 × 4 = 252 for the emoji, 85 × 3 = 255 for a letter with its mark, and 23 × 11 =
    // 253 for the joined pair, which must not be split at its joiner.
    const struct {
        QString input;
        qsizetype expectedBytes;
    } cases[] = {
        { longMultibyte, 254 },
        { emoji, 252 },
        { combining, 255 },
        { family, 253 },
        { QString(255, u'a'), 255 },
        { QString(256, u'a'), 255 },
    };
    for (const auto& c : cases) {
        const QString cleaned = ZRFileNameBuilder::cleanedSegment(c.input);
        expectSafeSegment(cleaned, 255, c.input);
        EXPECT_EQ(cleaned.toUtf8().size(), c.expectedBytes) << c.input.toStdString();
        // Shortening may only drop text from the end, with nothing such as an ellipsis added.
        EXPECT_TRUE(c.input.startsWith(cleaned));
    }
    // A combining mark stays with its letter.
    EXPECT_TRUE(ZRFileNameBuilder::cleanedSegment(combining).endsWith(QChar(0x0301)));
}

TEST(FileNameBuilder, DefaultFormatNamesPlaylistAndTitle)
{
    EXPECT_EQ(ZRFileNameBuilder::defaultFormat(), QStringLiteral("<__playlist_info_full__> - <__title__>"));

    ZRFileNameValues inPlaylist = song();
    inPlaylist.playlistTitle = QStringLiteral("Mix");
    // The index is padded to the width of the count: 3 of 12 gives "03", and 7 of 120 in the next
    // test gives "007".
    inPlaylist.playlistIndex = 3;
    inPlaylist.playlistCount = 12;
    EXPECT_EQ(ZRFileNameBuilder::fileName(ZRFileNameBuilder::defaultFormat(), inPlaylist), QStringLiteral("Mix - 03 - Song.mp4"));
    EXPECT_EQ(ZRFileNameBuilder::fileName(ZRFileNameBuilder::defaultFormat(), song()), QStringLiteral("Song.mp4"));
    EXPECT_EQ(ZRFileNameBuilder::fileName(QString(), song()), QStringLiteral("Song.mp4"));
    // A format of blanks counts as no format and falls back to the default, just like the empty
    // string above.
    EXPECT_EQ(ZRFileNameBuilder::fileName(QStringLiteral("  "), inPlaylist), QStringLiteral("Mix - 03 - Song.mp4"));
}

TEST(FileNameBuilder, SubstitutesEveryToken)
{
    ZRFileNameValues all = song();
    all.authors = QStringLiteral("Ann & Bo");
    all.downloadID = QStringLiteral("4f2a");
    // 3723 seconds are 1 × 3600 + 2 × 60 + 3, hence "1h02m03s"; the fraction does not show.
    all.duration = 3723.4;
    // The original name brings its own extension, which must be dropped before "mp4" is added, or
    // the result would carry two.
    all.originalName = QStringLiteral("videoplayback.MP4");
    all.playlistTitle = QStringLiteral("Mix");
    all.playlistIndex = 7;
    all.playlistCount = 120;
    all.qualityDescription = QStringLiteral("1080p");
    all.showName = QStringLiteral("The Show");
    all.date = QDateTime(QDate(2024, 5, 1), QTime(13, 14, 15));
    all.uploadDate = QDate(2023, 12, 31);

    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        { "<__authors__>", "Ann & Bo.mp4" },
        { "<__download_id__>", "4f2a.mp4" },
        { "<__duration__>", "1h02m03s.mp4" },
        { "<__original_name__>", "videoplayback.mp4" },
        { "<__playlist_count__>", "120.mp4" },
        { "<__playlist_info_full__>", "Mix - 007.mp4" },
        { "<__playlist_index__>", "007.mp4" },
        { "<__playlist_title__>", "Mix.mp4" },
        { "<__rendition_resolution__>", "1080p.mp4" },
        { "<__show_name__>", "The Show.mp4" },
        { "<__site__>", "example.com.mp4" },
        { "<__timestamp__>", "2024-05-01 13-14-15.mp4" },
        { "<__title__>", "Song.mp4" },
        { "<__upload_date__>", "2023-12-31.mp4" },
        { "<__title__> [<__rendition_resolution__>] <__title__>", "Song [1080p] Song.mp4" },
        { "<__TITLE__>", "<__TITLE__>.mp4" },
        { "<__title__>/<__site__>", "Song-example.com.mp4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRFileNameBuilder::fileName(QString::fromUtf8(c.format), all), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FileNameBuilder, UnknownValuesTakeTheirSeparatorAlong)
{
    ZRFileNameValues values = song();
    // Without a URL the site is unknown as well, which the rows with "<__site__>" rely on.
    values.url = QUrl();
    values.duration = 65;
    // An unknown value takes one " - " with it, so a gap in the middle still leaves a single
    // separator: "Song - 1m05s". Ordinary words such as "by" remain, with the space after them
    // trimmed. The extension is added even when every token was unknown.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        { "<__playlist_info_full__> - <__title__>", "Song.mp4" },
        { "<__title__> - <__playlist_index__>", "Song.mp4" },
        { "<__title__> - <__playlist_index__> - <__duration__>", "Song - 1m05s.mp4" },
        { "<__site__> - <__authors__> - <__title__>", "Song.mp4" },
        { "<__title__> by <__authors__>", "Song by.mp4" },
        { "<__site__><__authors__>", "Untitled.mp4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRFileNameBuilder::fileName(QString::fromUtf8(c.format), values), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FileNameBuilder, HostileValuesStayOneSegment)
{
    // A title that looks like a token is not expanded again, so "<__site__>" comes out as typed.
    // An extension may start with a dot and keeps its case, but one with a slash or of excessive
    // length is left out entirely rather than repaired.
    const struct {
        QString title;
        QString extension;
        QString expected;
    } cases[] = {
        { "../../etc/passwd", "mp4", "-..-etc-passwd.mp4" },
        { "/abs", "mp4", "-abs.mp4" },
        { "..", "", "Untitled" },
        { ".hidden", "mp4", "hidden.mp4" },
        { QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"), "mp4", "nulbyte.mp4" },
        { "", "mp4", "Untitled.mp4" },
        { "<__site__>", "mp4", "<__site__>.mp4" },
        { "Song", "../sh", "Song" },
        { "Song", ".MP4", "Song.MP4" },
        { "Song", "mp4/", "Song" },
        { "Song", "averyverylongextension", "Song" },
    };
    for (const auto& c : cases) {
        ZRFileNameValues values;
        values.title = c.title;
        values.extension = c.extension;
        const QString name = ZRFileNameBuilder::fileName(QStringLiteral("<__title__>"), values);
        EXPECT_EQ(name, c.expected) << c.title.toStdString() << " / " << c.extension.toStdString();
        // The limit is 250 instead of 255 because ".part" needs 5 more bytes while the download is
        // running.
        expectSafeSegment(name, 250, c.title);
    }
}

TEST(FileNameBuilder, LongNamesKeepTheirExtensionAndLeaveRoomForThePartialFile)
{
    // Of the 250 bytes ".webm" takes 5, so at most 245 remain for the title: 122 whole "é" (244
    // bytes) or 245 "x".
    for (const QString& title : { longMultibyte, QString(400, u'x') }) {
        ZRFileNameValues values;
        values.title = title;
        values.extension = QStringLiteral("webm");
        const QString name = ZRFileNameBuilder::fileName(QStringLiteral("<__title__>"), values);
        expectSafeSegment(name, 250, title);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".webm")));
        EXPECT_LE((name + QStringLiteral(".part")).toUtf8().size(), 255);
    }
}

TEST(FileNameBuilder, UniqueTargetPathSkipsTakenNamesAndPartials)
{
    // Numbering starts at 2 and moves on while either the name or its ".part" file exists. The
    // number goes before the last extension, but the ". Smith" in "Mr. Smith" does not count as
    // one. The name is cleaned first, so "../escape.mp4" cannot leave the folder.
    const struct {
        QStringList existing;
        QString name;
        QString expected;
    } cases[] = {
        { {}, "Song.mp4", "Song.mp4" },
        { { "Song.mp4" }, "Song.mp4", "Song (2).mp4" },
        { { "Song.mp4.part" }, "Song.mp4", "Song (2).mp4" },
        { { "Song.mp4", "Song (2).mp4.part", "Song (3).mp4" }, "Song.mp4", "Song (4).mp4" },
        { { "README" }, "README", "README (2)" },
        { { "Mr. Smith" }, "Mr. Smith", "Mr. Smith (2)" },
        { { "a.b.mp4" }, "a.b.mp4", "a.b (2).mp4" },
        { {}, "../escape.mp4", "-escape.mp4" },
        { {}, "..", "Untitled" },
        // Qt reads a leading ":" as a resource path; the file still belongs in the folder.
        { {}, ":clip.mp4", ":clip.mp4" },
        { { ":clip.mp4" }, ":clip.mp4", ":clip (2).mp4" },
    };
    for (const auto& c : cases) {
        // Each case gets a new folder, as files left from an earlier row would change the numbers.
        QTemporaryDir folder(TestEnvironment::current().root() + QStringLiteral("/unique-XXXXXX"));
        // Joined by hand: QDir::filePath would take ":clip.mp4" for a resource path.
        for (const QString& existing : c.existing)
            touch(folder.path() + u'/' + existing);
        const QString path = ZRFileNameBuilder::uniqueTargetPath(folder.path(), c.name);
        EXPECT_EQ(path, folder.path() + u'/' + c.expected) << c.name.toStdString();
        // Confirms that the file sits directly in the folder, neither above it nor in a subfolder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    }
}

TEST(FileNameBuilder, DanglingLinkCountsAsTaken)
{
    QTemporaryDir folder(TestEnvironment::current().root() + QStringLiteral("/links-XXXXXX"));
    // The link's target must not exist. QFile::exists follows links and reports false for such a
    // one, so an ordinary existence check would take the name for free.
    ASSERT_TRUE(QFile::link(TestEnvironment::current().root() + QStringLiteral("/nowhere/target"), folder.filePath("Song.mp4")));
    EXPECT_EQ(ZRFileNameBuilder::uniqueTargetPath(folder.path(), QStringLiteral("Song.mp4")), folder.filePath("Song (2).mp4"));
}

TEST(FileNameBuilder, NumberedLongNamesStillFit)
{
    QTemporaryDir folder(TestEnvironment::current().root() + QStringLiteral("/long-XXXXXX"));
    ZRFileNameValues values;
    values.title = longMultibyte;
    values.extension = QStringLiteral("mp4");
    // With ".mp4" at most 246 bytes remain for the title, or 123 "é". The number " (2)" needs 4
    // more, so the title has to shrink again, to 121 "é" at most, for the partial file to fit in
    // 255 bytes.
    const QString name = ZRFileNameBuilder::fileName(QStringLiteral("<__title__>"), values);
    touch(folder.filePath(name));
    const QString numbered = QFileInfo(ZRFileNameBuilder::uniqueTargetPath(folder.path(), name)).fileName();
    EXPECT_NE(numbered, name);
    EXPECT_TRUE(numbered.endsWith(QStringLiteral(" (2).mp4"))) << numbered.toStdString();
    EXPECT_LE((numbered + QStringLiteral(".part")).toUtf8().size(), 255);
    touch(folder.filePath(numbered)); // the number is real: the next call moves on
    // The original name is passed again, not the numbered one, so the count goes on to 3 instead
    // of adding a second number.
    EXPECT_TRUE(ZRFileNameBuilder::uniqueTargetPath(folder.path(), name).endsWith(QStringLiteral(" (3).mp4")));
}
