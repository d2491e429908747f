/*
 * Tests the engine preferences as typed access to a key-value store kept in a settings file: the
 * defaults, the keys and numbers written, what stays out of the file, the fallback for unusable
 * values, and the notification for post-processing changes. Each test hands its own store to the
 * static preference objects. Reading raw keys or the bytes of the file shows what was really
 * stored, apart from what the typed getters make of it.
 */
#include "TestEnvironment.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PreferencesEngineTest : public ::testing::Test {
protected:
    QString file() const { return TestEnvironment::current().root() + QStringLiteral("/engine-preferences.conf"); }
    ZRPreferences store { file() };

    // Synchronizes first, so that changes still held in memory are in the bytes returned. A file
    // that cannot be opened gives an empty array.
    QByteArray fileText()
    {
        store.synchronize();
        QFile settings(file());
        return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    }
};

TEST_F(PreferencesEngineTest, AFreshStoreReadsTheDefaults)
{
    using P = ZREnginePreferences;
    // One loop covers the boolean preferences, so a failure prints the key to tell which of them
    // is off.
    const std::pair<const ZRPreference<bool>*, bool> flags[] = { { &P::allowAV1InMP4, false }, { &P::areChunkedDownloadsEnabled, true },
        { &P::automaticallyStartsDownloads, true }, { &P::automaticallyRemoveCompletedDownloads, false },
        { &P::disableHLSAndDASHPostprocessing, false }, { &P::downloadsSubtitles, true }, { &P::downloadSubtitlesOnly, false },
        { &P::enableSABR, false }, { &P::forceHLSAndDASHReencode, false }, { &P::interruptLiveStreamsOnLowDiskSpace, false },
        { &P::keepsFilesOfFailedDownloads, false }, { &P::keepOriginalSubtitlesFormat, false }, { &P::quitWhenDone, false },
        { &P::runInAutomatedMode, false }, { &P::sabrUsesInitialWebResponse, false }, { &P::skipDuplicateDownloads, false },
        { &P::usesNativeM3U8Downloads, true }, { &P::usesTSForLiveStreams, true } };
    for (const auto& [preference, expected] : flags)
        EXPECT_EQ(preference->get(store), expected) << preference->key().toStdString();
    EXPECT_EQ(P::maximumNumberOfConnectionsPerDownload.get(store), 4);
    EXPECT_EQ(P::maxNumberOfConcurrentDownloads.get(store), 3);
    // Without a stored throttle there is no value at all, which is different from a throttle of
    // zero.
    EXPECT_FALSE(P::downloadThrottle.get(store).has_value());
    EXPECT_EQ(int(P::subtitleDownloadMode.get(store)), 0);
    EXPECT_FALSE(P::proxy(store).has_value());
    EXPECT_EQ(P::downloadFolderURL(store), QUrl::fromLocalFile(ZRStandardLocations::downloadsDirectory()));
    EXPECT_EQ(P::fileNameFormat(store), ZRFileNameBuilder::defaultFormat());
    // Reading must not write: had a getter above saved its default, the store would no longer be
    // empty.
    EXPECT_TRUE(store.storedValues().isEmpty());
}

TEST_F(PreferencesEngineTest, ValuesAreStoredUnderTheirPropertyNames)
{
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(5, store);
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::AudioOnly, store);
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(QStringLiteral("/srv/videos")), store);
    ZREnginePreferences::downloadThrottle.set(4096, store);

    // A second store on the same file has to see the values without an explicit synchronize() on
    // the first one.
    ZRPreferences reopened(file());
    EXPECT_EQ(reopened.integer(QStringLiteral("maxNumberOfConcurrentDownloads"), 0), 5);
    // The enum is stored as its number, 2 for AudioOnly, so reordering the enum would change the
    // meaning of files already written.
    EXPECT_EQ(reopened.integer(QStringLiteral("postprocessingPreference"), 0), 2);
    EXPECT_EQ(ZREnginePreferences::downloadFolderURL(reopened).toLocalFile(), QStringLiteral("/srv/videos"));
    EXPECT_EQ(reopened.integer(QStringLiteral("downloadThrottle"), 0), 4096);
    // Setting no value removes the key instead of storing a placeholder for it.
    ZREnginePreferences::downloadThrottle.set(std::nullopt, store);
    EXPECT_FALSE(store.contains(QStringLiteral("downloadThrottle")));
}

TEST_F(PreferencesEngineTest, TheProxyPasswordNeverReachesTheSettingsFile)
{
    ZRDownloadCenter::ProxyConfiguration proxy;
    proxy.type = ZRDownloadCenter::ProxyConfiguration::Type::SOCKS5;
    proxy.host = QStringLiteral("proxy.example");
    proxy.port = 1080;
    proxy.username = QStringLiteral("alice");
    proxy.password = QStringLiteral("s3cret-Passw0rd");
    ZREnginePreferences::setProxy(proxy, store);

    // Searches the raw bytes, so the password is found under whatever key it might have been
    // written.
    EXPECT_FALSE(fileText().contains("s3cret-Passw0rd"));
    const std::optional<ZRDownloadCenter::ProxyConfiguration> read = ZREnginePreferences::proxy(store);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->host, proxy.host);
    EXPECT_EQ(read->port, 1080);
    EXPECT_EQ(read->username, QStringLiteral("alice"));
    // Leaving out the password does not cost the rest of the proxy: host, port and user name come
    // back, and only the password is empty.
    EXPECT_TRUE(read->password.isEmpty());
    EXPECT_FALSE(ZREnginePreferences::corePreferencesDictionaryRepresentation(store).value(QStringLiteral("proxy")).toString().contains(
        QStringLiteral("s3cret")));
}

TEST_F(PreferencesEngineTest, DamagedOrForeignValuesFallBackToDefaults)
{
    // This is well-formed JSON, but with a type of 9 and no port. The whole proxy then reads as
    // absent, not as one that is partly filled in.
    store.setString(QStringLiteral("proxy"), QStringLiteral("{\"type\": 9, \"host\": \"x\"}"));
    EXPECT_FALSE(ZREnginePreferences::proxy(store).has_value());
    // Only a local folder can be a download folder.
    store.setString(QStringLiteral("downloadFolderURL"), QStringLiteral("https://example.org/folder"));
    EXPECT_EQ(ZREnginePreferences::downloadFolderURL(store), ZREnginePreferences::defaultDownloadsFolderURL());
    // A format made of blanks counts as not set, since it would give a download no usable name.
    store.setString(QStringLiteral("fileNameFormat"), QStringLiteral("  "));
    EXPECT_EQ(ZREnginePreferences::fileNameFormat(store), ZRFileNameBuilder::defaultFormat());
}

} // namespace

TEST_F(PreferencesEngineTest, PostprocessingWritesPostTheirNotificationOnce)
{
    int posted = 0;
    QObject observer;
    ZRNotificationCenter::defaultCenter().addObserver(&observer, ZREnginePreferences::postprocessingOptionsDidChangeNotification,
        [&](const ZRNotification&) { ++posted; });
    // Called twice on purpose: a second call for the same store must not double the posts, which
    // the expected counts of one below would show.
    ZREnginePreferences::postPostprocessingOptionChanges(store);
    ZREnginePreferences::postPostprocessingOptionChanges(store);

    using P = ZREnginePreferences;
    struct Case {
        std::function<void()> write;
        int posts;
        const char* what;
    };
    // The cases run in this order on one store, and each write changes what the earlier ones left.
    // The preset is set before it is removed, and AudioOnly follows MP4, so these are real changes
    // and not repeats of a stored value.
    const Case cases[] = {
        { [&] { P::postprocessingPreference.set(ZRPostprocessingPreference::MP4, store); }, 1, "the preference" },
        { [&] { P::audioFormatPreference.set(AudioFormatPreference::MP3, store); }, 1, "the audio format" },
        { [&] { P::vantilePreset.set(QStringLiteral("/presets/Phone.preset"), store); }, 1, "the conversion preset" },
        { [&] { P::vantilePreset.set(std::nullopt, store); }, 1, "the preset removed" },
        { [&] { P::customPostprocessingScriptPath.set(QStringLiteral("/usr/local/bin/after"), store); }, 1, "the script" },
        { [&] { store.perform([&] { P::postprocessingPreference.set(ZRPostprocessingPreference::AudioOnly, store); }); }, 1,
            "inside a transaction" },
        { [&] { P::maxNumberOfConcurrentDownloads.set(2, store); }, 0, "an unrelated setting" },
        { [&] { P::qualitySelectionPreference.set(ZRQualitySelectionPreference::HD, store); }, 0, "the quality" },
    };
    for (const Case& c : cases) {
        // Starting from zero judges each write on its own. No event loop runs between the write
        // and the check, so the notification has to arrive before the write returns.
        posted = 0;
        c.write();
        EXPECT_EQ(posted, c.posts) << c.what;
    }
}
