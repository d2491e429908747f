/*
 * Pins down the settings summary, the dictionary of application settings, the fallbacks for
 * sounds, the keys for site warnings, a default that depends on the locale and two emptiness
 * transformers. Fixture tests start from cleared preferences, because the store is shared by the
 * whole process. They write through the preference objects or straight into the store and read
 * back through ZRApplicationPreferences. The summary is a fenced text with a header, a fixed
 * block, a line of five dashes and a block of changed settings.
 */
#include "app/DelegateTestDoubles.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "utils/ZRIsEmptyTransformer.h"
#include "utils/ZRIsNotEmptyTransformer.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
class PreferencesKeys : public ::testing::Test {
protected:
    void SetUp() override { clearPreferences(); }

    static QStringList summaryLines() { return ZRApplicationPreferences::shortenedLogString().split(QLatin1Char('\n')); }

    // The lines after "-----", without the empty line and the closing fence.
    static QStringList changedLines()
    {
        const QStringList lines = summaryLines();
        // If the dashes were missing, indexOf() would give -1 and the whole summary would be
        // returned, so a comparison with the expected lines would fail rather than pass by
        // accident.
        QStringList changed = lines.mid(lines.indexOf(QStringLiteral("-----")) + 1);
        changed.removeLast();
        changed.removeAll(QString());
        return changed;
    }
};

// The twelve labels stand in the order in which they are printed, which is not strictly
// alphabetical: "vantilePreset" comes before "postprocessingPreference". The test compares by
// position, so a new line in the fixed block needs its label at the same place here.
const QStringList fixedLabels = { "audioFormat: ", "customSizeLimit: ", "fileNameFormat: ", "forceMP4Downloads: ",
    "lastEmailAddressUsed: ", "vantilePreset: ", "postprocessingPreference: ", "preferMP4Downloads: ",
    "qualitySelectionPreference: ", "sabrUsesInitialWebResponse: ", "stitchMultiPartDownloadsWithVantile: ",
    "stitchingVantilePreset: " };
} // namespace

TEST_F(PreferencesKeys, FreshSummaryHasTheFixedLinesThenAnEmptyChangedPart)
{
    const QString summary = ZRApplicationPreferences::shortenedLogString();
    const QStringList lines = summaryLines();
    // 2 + 12 + 3 = 17 lines: the opening fence and the header, the twelve labels, then the dashes,
    // an empty line and the closing fence. The test stops on any other size because the checks
    // below index into the list.
    ASSERT_EQ(lines.size(), 2 + fixedLabels.size() + 3) << summary.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("```"));
    EXPECT_TRUE(lines[1].startsWith(QString(20, QLatin1Char('=')) + QLatin1Char(' ')));
    EXPECT_TRUE(lines[1].endsWith(QLatin1Char(' ') + QString(26, QLatin1Char('='))));
    // Twenty "=" and a space make 21, a space and twenty-six "=" make 27, and the digest between
    // them has 32, so the header is 80 characters long.
    EXPECT_EQ(lines[1].size(), 21 + 32 + 27) << "an MD5 digest of 32 digits";
    for (qsizetype index = 0; index < fixedLabels.size(); ++index)
        EXPECT_TRUE(lines[2 + index].startsWith(fixedLabels[index])) << lines[2 + index].toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("\n-----\n\n```"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\ncustomSizeLimit: (width: 0, height: 0)\n")));
    EXPECT_TRUE(summary.contains(QStringLiteral("\nlastEmailAddressUsed: nil\n")));
    // The number after "@" is sabrSeed, which reads 0 while it is unset; the next test sets it to
    // 42 and expects "@ 42".
    EXPECT_TRUE(summary.contains(QStringLiteral("\nsabrUsesInitialWebResponse: false @ 0\n")));
    EXPECT_TRUE(summary.contains(QStringLiteral("\nvantilePreset: nil\n")));
}

TEST_F(PreferencesKeys, ChangedSettingsFollowInTableOrderAndTheProxyPasswordNeverShows)
{
    // The settings are changed in a different order from the expected lines below, so the output
    // has to follow the table and not the time of the change.
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(5);
    ZRDownloadCenter::ProxyConfiguration proxy;
    proxy.host = QStringLiteral("proxy.example");
    proxy.port = 3128;
    proxy.username = QStringLiteral("ann");
    proxy.password = QStringLiteral("s3cret-pass");
    ZREnginePreferences::setProxy(proxy);
    ZRApplicationPreferences::setShowIconInDock(false);
    ZREnginePreferences::downloadThrottle.set(250000);
    PTFFmpegLocator::customFFmpegPath.set(QStringLiteral("/opt/ffmpeg/bin/ffmpeg"));
    ZREnginePreferences::sabrUsesInitialWebResponse.set(true);
    ZREnginePreferences::sabrSeed.set(42);

    // sabrSeed was changed too but has no line of its own here; it shows up in the fixed block
    // behind "@". sabrUsesInitialWebResponse appears in both blocks. The proxy line is built from
    // the proxy's own description, and the password check further down covers that text as well.
    const QStringList expected = {
        QStringLiteral("customFFmpegPath: /opt/ffmpeg/bin/ffmpeg"),
        QStringLiteral("downloadThrottle: 250000"),
        QStringLiteral("maxNumberOfConcurrentDownloads: 5"),
        QStringLiteral("proxy: ") + ZREnginePreferences::proxy()->description(),
        QStringLiteral("sabrUsesInitialWebResponse: true"),
        QStringLiteral("showIconInDock: false"),
    };
    EXPECT_EQ(changedLines(), expected) << ZRApplicationPreferences::shortenedLogString().toStdString();
    const QString summary = ZRApplicationPreferences::shortenedLogString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\nsabrUsesInitialWebResponse: true @ 42\n")));
    // With changed settings present, the closing fence follows the last one directly; the empty
    // line belongs to the empty block of a fresh summary.
    EXPECT_TRUE(summary.endsWith(QStringLiteral("showIconInDock: false\n```")));
    EXPECT_FALSE(summary.contains(QStringLiteral("s3cret-pass")));

    // The dictionary is a second way for settings to leave the store, so the password is searched
    // for in its values as well.
    const QVariantMap dictionary = ZRApplicationPreferences::dictionaryRepresentation();
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        EXPECT_FALSE(entry.value().toString().contains(QStringLiteral("s3cret-pass"))) << entry.key().toStdString();
}

TEST_F(PreferencesKeys, EmailLineShowsHowLongAgoTheLastReportWentOut)
{
    const QString address = QStringLiteral("ann@example.org");
    PTPreferences::lastEmailAddressUsed.set(address);
    // Without a date for the last report, the value is the bare address with nothing in brackets.
    EXPECT_EQ(ZRApplicationPreferences::dictionaryRepresentation().value(QStringLiteral("lastEmailAddressUsed")).toString(), address);

    // Two hours are 7200 seconds, printed as "2:00:00". The last digit is left out of the expected
    // text, so up to nine seconds may pass between storing the date and building the summary.
    PTPreferences::setLastReportSentDate(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    EXPECT_TRUE(ZRApplicationPreferences::shortenedLogString().contains(
        QStringLiteral("\nlastEmailAddressUsed: ") + address + QStringLiteral(" (2:00:0")))
        << ZRApplicationPreferences::shortenedLogString().toStdString();

    // An older report is shown with its date instead of the elapsed time. The date has to be in
    // UTC because "+0000" is plain text in the format; a local time would get the wrong label. The
    // variable keeps the instant, so the stored date and the expected text cannot differ.
    const QDateTime threeDaysAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    PTPreferences::setLastReportSentDate(threeDaysAgo);
    const QString dateText = threeDaysAgo.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    EXPECT_TRUE(ZRApplicationPreferences::shortenedLogString().contains(
        QStringLiteral("\nlastEmailAddressUsed: ") + address + QStringLiteral(" (") + dateText + QStringLiteral(")\n")))
        << ZRApplicationPreferences::shortenedLogString().toStdString();
}

TEST_F(PreferencesKeys, DictionaryOfAFreshStoreHoldsTheApplicationDefaultsBesideTheEngineSettings)
{
    // After this call the store's own dictionary includes the application's settings, which is why
    // the test reads from ZRPreferences and finds an engine setting in the same map.
    ZRApplicationPreferences::installDictionaryRepresentation();
    const QVariantMap dictionary = ZRPreferences::shared().dictionaryRepresentation();
    // Unset values appear as the text "nil" and are not left out. A missing key would come back as
    // an invalid QVariant and fail the comparison.
    const QVariantMap expected = {
        { "customFFmpegBinary", QStringLiteral("nil") },
        { "didWarnAboutNoVantilePresets", false },
        { "disableGrid", false },
        { "disableThumbnails", false },
        { "lastEmailAddressUsed", QStringLiteral("nil") },
        { "putComputerToSleepWhenDone", false },
        { "queueSorting", qint64(0) },
        { "queueSortingDirection", QStringLiteral("ascending") },
        { "showTrovikInMenuBar", true },
        { "showIconInDock", true },
        { "soundFailureName", QStringLiteral("SoundName(fileName: \"Failed-halt\", label: \"Default\")") },
        { "soundSuccessfulName", QStringLiteral("SoundName(fileName: \"Finished-signal\", label: \"Default\")") },
    };
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry)
        EXPECT_EQ(dictionary.value(entry.key()), entry.value()) << entry.key().toStdString();
    // Checked for presence alone; its value is not pinned down here.
    EXPECT_TRUE(dictionary.contains(QStringLiteral("userGuidedExtractionOptions")));
    EXPECT_EQ(dictionary.value(QStringLiteral("maxNumberOfConcurrentDownloads")).toInt(), 3);
}

TEST_F(PreferencesKeys, DictionaryMapsSortingToKnownCriteriaAndReflectsChangedValues)
{
    struct Case {
        qint64 sorting;
        qint64 direction;
        qint64 criterion;
        const char* directionText;
    };
    // Criteria 0 to 2 are passed on as they are, while 7 and -1 become 0. For the direction, 1
    // means descending; 0 and the unknown 2 both read as ascending. A damaged settings file
    // therefore still gives a usable order.
    for (const Case& c : { Case { 0, 0, 0, "ascending" }, Case { 1, 1, 1, "descending" }, Case { 2, 0, 2, "ascending" },
             Case { 7, 2, 0, "ascending" }, Case { -1, 1, 0, "descending" } }) {
        ZRApplicationPreferences::queueSorting.set(c.sorting);
        ZRApplicationPreferences::queueSortingDirection.set(c.direction);
        const QVariantMap dictionary = ZRApplicationPreferences::dictionaryRepresentation();
        EXPECT_EQ(dictionary.value(QStringLiteral("queueSorting")).toLongLong(), c.criterion) << c.sorting;
        EXPECT_EQ(dictionary.value(QStringLiteral("queueSortingDirection")).toString(), QLatin1String(c.directionText)) << c.direction;
    }
    ZRApplicationPreferences::disableGrid.set(true);
    ZRApplicationPreferences::putComputerToSleep.set(true);
    ZRApplicationPreferences::showTrovikInMenuBar.set(false);
    // A sound without a file is a valid choice. Its missing name prints as nil without quotes, so
    // it cannot be confused with a file called "nil".
    ZRApplicationPreferences::setFailureSound(SoundName { std::nullopt, QStringLiteral("Silence") });
    PTFFmpegLocator::customFFmpegPath.set(QStringLiteral("/usr/local/bin/ffmpeg"));
    const QVariantMap dictionary = ZRApplicationPreferences::dictionaryRepresentation();
    EXPECT_EQ(dictionary.value(QStringLiteral("disableGrid")), QVariant(true));
    EXPECT_EQ(dictionary.value(QStringLiteral("putComputerToSleepWhenDone")), QVariant(true));
    EXPECT_EQ(dictionary.value(QStringLiteral("showTrovikInMenuBar")), QVariant(false));
    // The same setting has two names: customFFmpegBinary in the dictionary and customFFmpegPath
    // among the changed lines of the summary.
    EXPECT_EQ(dictionary.value(QStringLiteral("customFFmpegBinary")).toString(), QStringLiteral("/usr/local/bin/ffmpeg"));
    EXPECT_EQ(dictionary.value(QStringLiteral("soundFailureName")).toString(),
        QStringLiteral("SoundName(fileName: nil, label: \"Silence\")"));
    EXPECT_TRUE(ZRApplicationPreferences::shortenedLogString().contains(QStringLiteral("\nputComputerToSleepWhenDone: true")));
}

TEST_F(PreferencesKeys, SoundsFallBackToTheLegacyKeyThenToTheDefault)
{
    ZRPreferences& store = ZRPreferences::shared();
    EXPECT_EQ(ZRApplicationPreferences::successfulSound(), (SoundName { QStringLiteral("Finished-signal"), QStringLiteral("Default") }));
    EXPECT_EQ(ZRApplicationPreferences::failureSound(), (SoundName { QStringLiteral("Failed-halt"), QStringLiteral("Default") }));

    // The legacy key holds a bare name, which serves as both file name and label: "Glass" reads as
    // Glass and Glass.
    store.setString(QStringLiteral("ZRSoundName"), QStringLiteral("Glass"));
    EXPECT_EQ(ZRApplicationPreferences::successfulSound(), (SoundName { QStringLiteral("Glass"), QStringLiteral("Glass") }));
    EXPECT_FALSE(store.contains(QStringLiteral("ZRSuccesfulSoundName"))) << "the legacy value is not written back";

    const SoundName picked { QStringLiteral("Ping"), QStringLiteral("Ping") };
    // From here on the sound has a record of its own, which wins over the legacy key. The legacy
    // value itself stays as it was.
    ZRApplicationPreferences::setSuccessfulSound(picked);
    EXPECT_EQ(ZRApplicationPreferences::successfulSound(), picked);
    EXPECT_EQ(store.string(QStringLiteral("ZRSoundName")), QStringLiteral("Glass"));
}

TEST_F(PreferencesKeys, DamagedSoundRecordsReadAsAbsent)
{
    ZRPreferences& store = ZRPreferences::shared();
    // In order: text that is not JSON, an array instead of an object, a record without a label, a
    // label that is a number, and a file name that is a number. A label is required, while the
    // file name may be absent, as the "Silence" sound shows.
    for (const char* damaged : { "{not json", "[1,2]", "{\"fileName\":\"Basso\"}", "{\"label\":3}", "{\"label\":\"x\",\"fileName\":7}" }) {
        // The previous round ends with "Sosumi" under this key. Left in place, it would hide the
        // default that the next check expects.
        store.remove(QStringLiteral("ZRFailureSound"));
        store.setString(QStringLiteral("ZRFailureSoundName"), QString::fromLatin1(damaged));
        EXPECT_EQ(ZRApplicationPreferences::failureSound(), SoundName::defaultFailure()) << damaged;
        // The damaged record is still stored, yet the legacy name is used. A record that cannot be
        // read is skipped and does not block the fallback.
        store.setString(QStringLiteral("ZRFailureSound"), QStringLiteral("Sosumi"));
        EXPECT_EQ(ZRApplicationPreferences::failureSound(), (SoundName { QStringLiteral("Sosumi"), QStringLiteral("Sosumi") })) << damaged;
    }
}

TEST_F(PreferencesKeys, SiteWarningKeysCarryTheVersionOnlyAfterTheFirst)
{
    // Version 1 adds no number to the key, while version 3 adds "_3". Changing this would give the
    // warnings new keys, and those already shown would count as unseen.
    EXPECT_EQ(ZRApplicationPreferences::warningKey(QStringLiteral("Vimeo"), 1), QStringLiteral("ZRDidShowVimeoWarning"));
    EXPECT_EQ(ZRApplicationPreferences::warningKey(QStringLiteral("Vimeo"), 3), QStringLiteral("ZRDidShowVimeo_3Warning"));
    EXPECT_FALSE(ZRApplicationPreferences::didShowWarning(QStringLiteral("Vimeo"), 3));
    ZRApplicationPreferences::setDidShowWarning(QStringLiteral("Vimeo"), 3);
    EXPECT_TRUE(ZRApplicationPreferences::didShowWarning(QStringLiteral("Vimeo"), 3));
    // Versions are tracked separately: having seen version 3 does not mark version 1 as seen.
    EXPECT_FALSE(ZRApplicationPreferences::didShowWarning(QStringLiteral("Vimeo"), 1));
}

TEST(ValueTransformers, EmptinessOfListsAndOtherValues)
{
    struct Case {
        QVariant value;
        bool isEmpty;
    };
    // Only lists with elements count as not empty. The text "text" and the number 5 are reported
    // as empty because they are not lists, so the transformers are no test for empty strings.
    for (const Case& c : { Case { QVariant(), true }, Case { QVariantList(), true }, Case { QVariantList { 1 }, false },
             Case { QStringList { QStringLiteral("a") }, false }, Case { QStringLiteral("text"), true }, Case { 5, true } }) {
        EXPECT_EQ(ZRIsEmptyTransformer::transformedValue(c.value), c.isEmpty) << c.value.typeName();
        EXPECT_EQ(ZRIsNotEmptyTransformer::transformedValue(c.value), !c.isEmpty) << c.value.typeName();
    }
}

// The flag follows the locale until the user chooses; the choice then wins either way.
TEST_F(PreferencesKeys, SolidarityFlagDefaultsByLocaleUntilChosen)
{
    // The default locale belongs to the whole process. It is kept here and put back at the end, so
    // that later tests do not run under one of the locales from the table.
    const QLocale previous;
    // An empty optional means that the user has not chosen, so the locale decides: shown for
    // Russian, not for German. The last two rows choose the opposite of what their locale would
    // give, and the choice must win.
    const struct {
        QLocale locale;
        std::optional<bool> chosen;
        bool shown;
    } cases[] = {
        { QLocale(QLocale::Russian, QLocale::Russia), std::nullopt, true },
        { QLocale(QLocale::German, QLocale::Germany), std::nullopt, false },
        { QLocale(QLocale::Russian, QLocale::Russia), false, false },
        { QLocale(QLocale::German, QLocale::Germany), true, true },
    };
    for (const auto& c : cases) {
        // Clearing for each row keeps a choice or stored key from one row out of the next, so the
        // rows do not depend on their order.
        clearPreferences();
        QLocale::setDefault(c.locale);
        if (c.chosen)
            ZRApplicationPreferences::setShowSolidarityWithUkraine(*c.chosen);
        EXPECT_EQ(ZRApplicationPreferences::showSolidarityWithUkraine(), c.shown) << c.locale.name().toStdString();
        // The key exists exactly when a choice was made. Reading the default must not store it, or
        // the flag would stop following the locale.
        EXPECT_EQ(ZRPreferences::shared().contains(QStringLiteral("ZRShowSolidarityWithUkraine")), c.chosen.has_value());
    }
    QLocale::setDefault(previous);
}
