/*
 * Checks the help text of the file name tokens against the names the engine builds. One set of
 * values feeds every case, and each example must appear in the help and come out of the builder,
 * so changing either side alone fails.
 */
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "ui/preferences/ZRFilePreferencesViewController.h"

#include <gtest/gtest.h>

// What the placeholder menu tells the user a token gives is what the engine puts in the name.
TEST(TokenHelpText, EveryExampleIsWhatTheEngineWrites)
{
    using Tokens = FileNameTokenizer::Tokens;
    ZRFileNameValues values;
    values.title = QStringLiteral("Song");
    values.extension = QStringLiteral("mp4");
    values.url = QUrl(QStringLiteral("https://www.example.com/watch?v=1"));
    // 1 × 3600 + 2 × 60 + 3 seconds, hence "1h02m03s".
    values.duration = 3723;
    values.originalName = QStringLiteral("videoplayback.mp4");
    values.playlistTitle = QStringLiteral("Mix");
    values.playlistIndex = 3;
    values.playlistCount = 12;
    values.qualityDescription = QStringLiteral("1080p");
    values.showName = QStringLiteral("The Show");
    values.date = QDateTime(QDate(2024, 5, 1), QTime(13, 14, 15));
    values.uploadDate = QDate(2023, 12, 31);

    const struct {
        Tokens token;
        const char* example;
    } cases[] = {
        { Tokens::Duration, "1h02m03s" },
        { Tokens::OriginalName, "videoplayback" },
        { Tokens::PlaylistCount, "12" },
        { Tokens::PlaylistInfoFull, "Mix - 03" },
        { Tokens::PlaylistIndex, "03" },
        { Tokens::PlaylistTitle, "Mix" },
        { Tokens::RenditionResolution, "1080p" },
        { Tokens::ShowName, "The Show" },
        { Tokens::Site, "example.com" },
        { Tokens::Timestamp, "2024-05-01 13-14-15" },
        { Tokens::UploadDate, "2023-12-31" },
    };
    for (const auto& c : cases) {
        const QString example = QString::fromUtf8(c.example);
        EXPECT_TRUE(ZRFilePreferencesViewController::helpText(c.token).contains(QStringLiteral("for example ") + example)) << c.example;
        // The token is the whole template, so the name is the example plus the extension.
        EXPECT_EQ(ZRFileNameBuilder::fileName(FileNameTokenizer::rawValue(c.token), values), example + QStringLiteral(".mp4")) << c.example;
    }
    // Tokens without an example above still need some help text.
    for (const Tokens token : FileNameTokenizer::allCases())
        EXPECT_FALSE(ZRFilePreferencesViewController::helpText(token).isEmpty());
}
