/*
 * Compares the line built by ZRDownloadDetailsLine::text() with exact strings. The parts come in a
 * fixed order, host, format with an optional arrow to the target, dimensions, duration, size or
 * time left, and a part without a value disappears together with its separator. The input is
 * partly the download and partly process-wide state: the engine preferences and a static provider
 * of preset names. A case that changes this shared state would leak into the next one, so the
 * fixture puts it back to known values.
 */
#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadDetailsLine.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <functional>

namespace {
using State = ZRDownloader::State;
using Format = ZRVideoQuality::Format;
using Option = ZRDownloader::PostProcessingOption;

// One table row: arrange brings a fresh download, and where needed the global preferences, into
// the wanted condition, and expected is the complete line, so an extra or missing separator fails
// too.
struct DetailsCase {
    const char* name;
    QUrl url;
    std::function<void(RowTestDownloader&)> arrange;
    QString expected;
};

class RowDetailsLine : public ::testing::Test {
protected:
    // Sets every global input that the cases of this fixture change. It is also called by hand
    // inside a test loop, so it must stay repeatable and must not depend on running once.
    void SetUp() override
    {
        ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
        ZREnginePreferences::audioFormatPreference.set(AudioFormatPreference::M4A);
        ZRDownloadDetailsLine::setConversionPresetNameProvider({});
        ZREnginePreferences::vantilePreset.set(std::nullopt);
    }
    // The provider is static and would outlive the test, so it is cleared here even when a test
    // stopped early.
    void TearDown() override { ZRDownloadDetailsLine::setConversionPresetNameProvider({}); }
};
} // namespace

TEST_F(RowDetailsLine, PartsAndSeparators)
{
    const QUrl page(QStringLiteral("https://video.example.org/watch?v=1"));
    // The page link has a host but no file extension, so a line made from it alone is just the
    // host. The file URL is the reverse: without a host the line starts with "unknown", and the
    // extension mov still gives the format MOV.
    const QList<DetailsCase> cases {
        { "host only", page, [](RowTestDownloader&) {}, "video.example.org" },
        { "referer host first", page,
            [](RowTestDownloader& d) { d.setRefererURL(QUrl(QStringLiteral("https://blog.example.net/post"))); },
            "blog.example.net" },
        { "referer without a host falls back to the link", page,
            [](RowTestDownloader& d) { d.setRefererURL(QUrl(QStringLiteral("about:blank"))); }, "video.example.org" },
        { "no host at all", QUrl(QStringLiteral("file:///tmp/clip.mov")), [](RowTestDownloader&) {}, "unknown \u2013 MOV" },
        { "format from the file extension", QUrl(QStringLiteral("https://cdn.example.com/a/clip.webm")),
            [](RowTestDownloader&) {}, "cdn.example.com \u2013 WebM" },
        { "format, dimensions, duration", page,
            [](RowTestDownloader& d) {
                d.setSelectedQuality(rowTestQuality(Format::MP4, 1920, 1080));
                ZRDownloader::Metadata m;
                // 3725.4 seconds are 1 hour (3600), 2 minutes (120) and 5.4 seconds; the fraction
                // is dropped and minutes and seconds are padded, which gives 1:02:05. The next
                // case has 65 seconds and gives 1:05, without an hours field.
                m.duration = 3725.4;
                d.setMetadata(m);
            },
            "video.example.org \u2013 MP4 \u2013 1920x1080 \u2013 1:02:05" },
        { "short duration skips the hours", page,
            [](RowTestDownloader& d) { ZRDownloader::Metadata m; m.duration = 65; d.setMetadata(m); }, "video.example.org \u2013 1:05" },
        { "formats above 22 are not shown", page, [](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(Format::JPEG, 640, 480)); },
            "video.example.org \u2013 640x480" },
        { "MP4 target", page,
            [](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(Format::WebM)); d.setPostprocessingOption(Option::MP4); },
            "video.example.org \u2013 WebM \u2192 MP4" },
        { "no arrow when the target is the source format", page,
            [](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(Format::MP4)); d.setPostprocessingOption(Option::MP4); },
            "video.example.org \u2013 MP4" },
        { "audio target follows the audio setting", page,
            [](RowTestDownloader& d) {
                // The option names no format itself, so the target after the arrow is read from
                // this preference: MP3 here, although SetUp chose M4A.
                ZREnginePreferences::audioFormatPreference.set(AudioFormatPreference::MP3);
                d.setSelectedQuality(rowTestQuality(Format::MP4));
                d.setPostprocessingOption(Option::AudioOnly);
            },
            "video.example.org \u2013 MP4 \u2192 MP3" },
        { "audio in the source format has no arrow", page,
            [](RowTestDownloader& d) {
                // With the source format kept there is nothing to convert to, so the line ends at
                // MP4 without an arrow.
                ZREnginePreferences::audioFormatPreference.set(AudioFormatPreference::SourceFormat);
                d.setSelectedQuality(rowTestQuality(Format::MP4));
                d.setPostprocessingOption(Option::AudioOnly);
            },
            "video.example.org \u2013 MP4" },
        { "as set in settings: conversion without a preset", page,
            [](RowTestDownloader& d) {
                // No option is set on the download, so it follows the settings. SetUp cleared the
                // preset, and the line says so in place of a preset name.
                ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::Vantile);
                d.setSelectedQuality(rowTestQuality(Format::MKV));
            },
            "video.example.org \u2013 MKV \u2192 No Preset Selected" },
        { "conversion with the preset of the settings", page,
            [](RowTestDownloader& d) {
                // The preference holds a path; the line shows the file name without folder and
                // extension, here "Small Screen".
                ZREnginePreferences::vantilePreset.set(QStringLiteral("/presets/Small Screen.preset"));
                d.setSelectedQuality(rowTestQuality(Format::MKV));
                d.setPostprocessingOption(Option::Vantile);
            },
            "video.example.org \u2013 MKV \u2192 Small Screen" },
        { "conversion with the download's own preset", page,
            [](RowTestDownloader& d) {
                // A name from the provider stands for the download's own preset. It reaches the
                // line even though no preset is chosen in the settings.
                ZRDownloadDetailsLine::setConversionPresetNameProvider([](const ZRDownloader&) { return std::optional<QString>("Phone"); });
                d.setSelectedQuality(rowTestQuality(Format::MKV));
                d.setPostprocessingOption(Option::Vantile);
            },
            "video.example.org \u2013 MKV \u2192 Phone" },
        { "as set in settings: custom script has no target", page,
            [](RowTestDownloader& d) {
                ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript);
                d.setSelectedQuality(rowTestQuality(Format::MP4));
            },
            "video.example.org \u2013 MP4" },
        { "no postprocessing", page,
            [](RowTestDownloader& d) {
                // The preference asks for MP4 to prove that the download's explicit None wins over
                // it; with the preference at None the case would show nothing.
                ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::MP4);
                d.setSelectedQuality(rowTestQuality(Format::WebM));
                d.setPostprocessingOption(Option::None);
            },
            "video.example.org \u2013 WebM" },
    };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, not per table row. Without this call the MP3 preference
        // or the "Phone" provider of one case would still be in force for the cases after it.
        SetUp();
        RowTestDownloader downloader(c.url);
        c.arrange(downloader);
        EXPECT_EQ(ZRDownloadDetailsLine::text(downloader), c.expected);
    }
}

TEST_F(RowDetailsLine, SizeDependsOnStateAndError)
{
    const QUrl page(QStringLiteral("https://example.com/v"));
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        bool showsTotal;
        bool showsReceived;
    };
    // The total appears while downloading and needs a known total. A finished download without one
    // falls back to the received bytes, and a failed one shows no size even if both numbers are
    // known.
    const QList<Case> cases {
        { "downloading with a total", [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(0.5, "", 5'000'000, 10'000'000); }, true, false },
        { "waiting hides the total", [](RowTestDownloader& d) { d.report(0.5, "", 5'000'000, 10'000'000); }, false, false },
        { "downloading without a total", [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(0.5, "", 5'000'000); }, false, false },
        { "finished without a total shows what arrived", [](RowTestDownloader& d) { d.report(0, "", 5'000'000); d.end(); }, false, true },
        { "failed shows no size", [](RowTestDownloader& d) { d.report(0.5, "", 5'000'000, 10'000'000); d.endWith(ZRError::ErrorType::NotFound); }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowTestDownloader downloader(page);
        c.arrange(downloader);
        const QString line = ZRDownloadDetailsLine::text(downloader);
        // The expected total is taken from the download's own size information, so the test checks
        // when the size appears and not how it is worded.
        const QString total = downloader.sizeInformation().totalSizeString();
        // The received size is spelled out: 5,000,000 bytes in decimal units are 5.0 MB.
        EXPECT_EQ(line, c.showsTotal ? QStringLiteral("example.com \u2013 ") + total
                : c.showsReceived   ? QStringLiteral("example.com \u2013 5.0 MB")
                                    : QStringLiteral("example.com"));
    }
}

TEST_F(RowDetailsLine, TimedRecordingEndsWithTheTimeLeft)
{
    RowTestDownloader downloader(QUrl(QStringLiteral("https://live.example.com/stream")));
    downloader.setSelectedQuality(rowTestQuality(Format::TS, 0, 0, true));
    // The same instant is used for the stop date and passed to text(), so the remaining time is
    // exactly 125 seconds, or 2 minutes and 5 seconds, however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    downloader.setAutomaticStopDate(now.addSecs(125));
    EXPECT_EQ(ZRDownloadDetailsLine::text(downloader, now), QStringLiteral("live.example.com \u2013 TS"))
        << "only while recording";
    // The stop date was already set for the first check, so the change of state alone makes the
    // time left appear.
    downloader.putInState(State::Downloading);
    EXPECT_EQ(ZRDownloadDetailsLine::text(downloader, now),
        QStringLiteral("live.example.com \u2013 TS \u2013 will stop recording in 2 minutes, 5 seconds"));
}
