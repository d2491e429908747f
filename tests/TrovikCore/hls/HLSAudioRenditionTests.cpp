/*
 * Checks which audio track ZRHLSDownloader::audioRendition() picks from a group. The tests put
 * titles into the engine preferences, call the function with handmade renditions and compare the
 * name chosen, or expect none. The default locale takes part in the choice, so the first test
 * fixes it through LocaleScope.
 */
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
ZRHLSPlaylist::Rendition audio(const char* name, const char* language, bool isDefault = false, const char* uri = "a.m3u8")
{
    ZRHLSPlaylist::Rendition rendition;
    rendition.type = QStringLiteral("AUDIO");
    rendition.groupID = QStringLiteral("aud");
    rendition.name = QString::fromUtf8(name);
    rendition.language = QString::fromLatin1(language);
    rendition.isDefault = isDefault;
    rendition.uri = QUrl(QStringLiteral("https://media.example.com/") + QString::fromUtf8(name) + QLatin1Char('/') + QLatin1String(uri));
    return rendition;
}

class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale copies the current default. Members are initialised before the
    // constructor's body runs, so this holds the locale from before setDefault().
    QLocale m_previous;
};
} // namespace

TEST(HLSAudioRendition, TheTitleListedEarliestWinsOverLanguageAndDefault)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<ZRHLSPlaylist::Rendition> renditions { audio("English", "en"), audio("Commentary", "en"),
        audio("Deutsch", "de", true), audio("Français", "fr") };
    // Titles match regardless of case, and unknown ones are skipped. With no match an en track
    // wins through the locale, although Deutsch is marked as default; of the two en tracks the
    // earlier is taken.
    const QList<std::pair<QStringList, QString>> cases {
        { {}, QStringLiteral("English") },
        { { QStringLiteral("deutsch") }, QStringLiteral("Deutsch") },
        { { QStringLiteral("Klingon"), QStringLiteral("Français"), QStringLiteral("Commentary") }, QStringLiteral("Français") },
        { { QStringLiteral("Commentary"), QStringLiteral("Français") }, QStringLiteral("Commentary") },
        { { QStringLiteral("Klingon") }, QStringLiteral("English") },
    };
    for (const auto& [titles, expected] : cases) {
        ZREnginePreferences::setAutomaticAudioSelectionTitles(titles);
        const std::optional<ZRHLSPlaylist::Rendition> chosen = ZRHLSDownloader::audioRendition(renditions, QStringLiteral("aud"));
        ASSERT_TRUE(chosen) << titles.join(u',').toStdString();
        EXPECT_EQ(chosen->name, expected) << titles.join(u',').toStdString();
    }
}

TEST(HLSAudioRendition, AListedTrackCarriedInsideTheVariantNeedsNoSecondTrack)
{
    ZRHLSPlaylist::Rendition inside = audio("Main", "en");
    // No address of its own means the sound is in the variant itself. The result is then empty,
    // not the default track Other.
    inside.uri = QUrl();
    ZREnginePreferences::setAutomaticAudioSelectionTitles({ QStringLiteral("Main") });
    EXPECT_FALSE(ZRHLSDownloader::audioRendition({ audio("Other", "de", true), inside }, QStringLiteral("aud")));
}
