/*
 * Checks the choices made before a download is saved: ZRQualitySelector picks one video or audio
 * quality, and ZRSubtitleSelector picks the subtitle tracks. Both work on lists built here by
 * hand, so no server and no files are involved. The small builders fill in only the fields that a
 * choice depends on, plus a URL.
 */
#include "TrovikCore/media/ZRQualitySelector.h"
#include "TrovikCore/media/ZRSubtitleSelector.h"

#include <gtest/gtest.h>

namespace {
using Format = ZRVideoQuality::Format;
using Preference = ZRQualitySelectionPreference;

// The URL holds size and extension, so the same size in two containers still gives two different
// URLs.
ZRVideoQuality video(int width, int height, Format format = Format::MP4)
{
    ZRVideoQuality quality;
    quality.format = format;
    quality.width = width;
    quality.height = height;
    quality.url = QUrl(QStringLiteral("http://127.0.0.1/%1x%2.%3").arg(width).arg(height).arg(ZRVideoQuality::fileExtension(format)));
    return quality;
}

// Width and height stay unset; the audio tests tell these entries apart by bitrate.
ZRVideoQuality audio(int bitrate, Format format = Format::M4A)
{
    ZRVideoQuality quality;
    quality.format = format;
    quality.bitrate = bitrate;
    quality.url = QUrl(QStringLiteral("http://127.0.0.1/%1.%2").arg(bitrate).arg(ZRVideoQuality::fileExtension(format)));
    return quality;
}

// The URL is made from the language alone, so tracks in one list need different languages. The
// name may be empty, for a track without a title.
ZRSubtitleQuality track(const QString& name, const QString& language)
{
    ZRSubtitleQuality subtitle;
    subtitle.name = name;
    subtitle.languageCode = language;
    subtitle.url = QUrl(QStringLiteral("http://127.0.0.1/%1.vtt").arg(language));
    return subtitle;
}
} // namespace

TEST(PipelineQualitySelection, EachPreferencePicksTheBestWithinItsLimit)
{
    // Deliberately out of order, so that taking the first or the last entry does not pass.
    const QList<ZRVideoQuality> offered { video(640, 360), video(3840, 2160, Format::WebM), video(1920, 1080), video(1280, 720, Format::WebM),
        video(256, 144), audio(128) };
    // The largest picture within the limit wins: SD480 skips 720 and takes 360, SD240 takes 144.
    // In a custom limit a side of 0 is unbounded, so (0, 400) limits only the height and gives
    // 360, while (0, 0) gives the best. With (1300, 800) the 1280x720 picture fits and 1920x1080
    // does not.
    const struct {
        Preference preference;
        QSize customLimit;
        int expectedHeight;
    } cases[] = {
        { Preference::Best, {}, 2160 },
        { Preference::Ask, {}, 2160 },
        { Preference::UHD4K, {}, 2160 },
        { Preference::FullHD, {}, 1080 },
        { Preference::HD, {}, 720 },
        { Preference::SD480, {}, 360 },
        { Preference::SD360, {}, 360 },
        { Preference::SD240, {}, 144 },
        { Preference::SD144, {}, 144 },
        { Preference::CustomSizeLimit, QSize(1300, 800), 720 },
        { Preference::CustomSizeLimit, QSize(0, 400), 360 },
        { Preference::CustomSizeLimit, QSize(0, 0), 2160 },
        // Nothing small enough: the smallest picture, never the sound alone.
        { Preference::CustomSizeLimit, QSize(100, 100), 144 },
    };
    for (const auto& testCase : cases) {
        ZRQualitySelector::Settings settings;
        settings.preference = testCase.preference;
        settings.customSizeLimit = testCase.customLimit;
        const std::optional<ZRVideoQuality> chosen = ZRQualitySelector::select(offered, settings);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->height, testCase.expectedHeight) << int(testCase.preference) << " " << testCase.customLimit.width();
    }
}

TEST(PipelineQualitySelection, MP4IsPreferredAtTheSameSizeOrForced)
{
    // WebM comes first at 1920x1080, so choosing MP4 shows the preference at work and not the
    // order of the list.
    const QList<ZRVideoQuality> offered { video(1920, 1080, Format::WebM), video(1920, 1080, Format::MP4), video(3840, 2160, Format::WebM),
        video(1280, 720, Format::MP4) };
    ZRQualitySelector::Settings settings;
    settings.preference = Preference::FullHD;
    settings.preferMP4 = true;
    EXPECT_EQ(ZRQualitySelector::select(offered, settings)->format, Format::MP4);
    EXPECT_EQ(ZRQualitySelector::select(offered, settings)->height, 1080);

    // Preferring never trades size for the container; forcing does.
    settings.preference = Preference::Best;
    EXPECT_EQ(ZRQualitySelector::select(offered, settings)->height, 2160);
    // The preference is still Best, but 2160 is on offer only as WebM, so the best MP4 is the one
    // of 1080.
    settings.forceMP4 = true;
    EXPECT_EQ(ZRQualitySelector::select(offered, settings)->height, 1080);
    EXPECT_EQ(ZRQualitySelector::select(offered, settings)->format, Format::MP4);

    // Forcing with no MP4 on offer still downloads something.
    EXPECT_EQ(ZRQualitySelector::select({ video(640, 360, Format::WebM) }, settings)->format, Format::WebM);
    // Nothing offered gives no choice, so a caller has to check before using the result.
    EXPECT_FALSE(ZRQualitySelector::select({}, settings).has_value());
}

// The bitrate decides, not the container: Opus at 256 beats M4A at 128 and MP3 at 96. bestAudio()
// passes over pictures and finds nothing when there are only pictures.
TEST(PipelineQualitySelection, AudioOnlyPagesGetTheirBestAudio)
{
    const QList<ZRVideoQuality> offered { audio(96, Format::MP3), audio(256, Format::Opus), audio(128) };
    EXPECT_EQ(ZRQualitySelector::select(offered, {})->bitrate, 256);
    EXPECT_EQ(ZRQualitySelector::bestAudio(offered + QList { video(640, 360) })->bitrate, 256);
    EXPECT_FALSE(ZRQualitySelector::bestAudio({ video(640, 360) }).has_value());
}

TEST(PipelineSubtitleSelection, ModesDecideWhichTracksAreSaved)
{
    const QList<ZRSubtitleQuality> tracks { track(QStringLiteral("English"), QStringLiteral("en")),
        track(QStringLiteral("Deutsch"), QStringLiteral("de")), track(QString(), QStringLiteral("fr")) };
    ZRSubtitleSelector::Settings settings;
    settings.mode = ZRSubtitleDownloadMode::SelectedTrack;
    // In this mode only the track handed in is saved, so without one there is nothing to save.
    EXPECT_TRUE(ZRSubtitleSelector::tracksToDownload(tracks, std::nullopt, settings).isEmpty());
    EXPECT_EQ(ZRSubtitleSelector::tracksToDownload(tracks, tracks[1], settings), QList { tracks[1] });

    settings.mode = ZRSubtitleDownloadMode::ByTitle;
    // Titles are compared without regard to case, and "unknown" stands for a track without a name.
    // So English and the unnamed French track are chosen, while Deutsch is left out although it is
    // handed in as the selected track.
    settings.automaticTitles = { QStringLiteral("english"), QStringLiteral("unknown") };
    const QList<ZRSubtitleQuality> chosen = ZRSubtitleSelector::tracksToDownload(tracks, tracks[1], settings);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].languageCode, QStringLiteral("en"));
    EXPECT_EQ(chosen[1].languageCode, QStringLiteral("fr"));
    // Marking follows the same titles as downloading, so what is shown as enabled is what gets
    // saved.
    const QList<ZRSubtitleQuality> marked = ZRSubtitleSelector::markEnabled(tracks, settings);
    EXPECT_TRUE(marked[0].isEnabled);
    EXPECT_FALSE(marked[1].isEnabled);
    EXPECT_TRUE(marked[2].isEnabled);

    settings.downloadsSubtitles = false;
    EXPECT_TRUE(ZRSubtitleSelector::tracksToDownload(tracks, tracks[0], settings).isEmpty());
    // This outweighs the switch turned off above. The mode is still by title, so the same two
    // tracks come back.
    settings.downloadSubtitlesOnly = true;
    EXPECT_EQ(ZRSubtitleSelector::tracksToDownload(tracks, tracks[0], settings).size(), 2);
}
