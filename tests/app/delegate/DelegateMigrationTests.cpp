/*
 * Runs SandboxMigration::performIfNecessary on a scratch directory laid out like a macOS home,
 * then checks what was copied, logged and stored. The tests that migrate something first write
 * legacy files, then call the migration and read back the destination folder, the preferences and
 * the captured log. The fixture's roots decide where the migration reads and writes, so a test
 * that changes them must do so before the call. Finding nothing, finding only a folder and finding
 * unusable sources are each expected to leave didPerformSandboxMigration set.
 */
#include "app/DelegateTestDoubles.h"

#include "TestEnvironment.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "utils/SandboxMigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class DelegateMigration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The done flag and the migrated settings are both read from the shared preferences, so
        // values left by another test could make the migration skip its work or satisfy a check by
        // accident.
        clearPreferences();
        roots = { scratch.path() + QStringLiteral("/Users/ann"), scratch.path() + QStringLiteral("/data"),
            QStringLiteral("com.maroveld.trovik") };
    }

    QString legacySupport(const QString& folderName) const
    {
        return roots.legacyHome + QStringLiteral("/Library/Application Support/") + folderName;
    }
    QString legacyPreferences() const
    {
        return roots.legacyHome + QStringLiteral("/Library/Preferences/com.maroveld.Trovik-3.plist");
    }
    QString destination() const { return roots.applicationSupport + QLatin1Char('/') + roots.applicationIdentifier; }

    // Returns void because ASSERT_TRUE can only be used in such a function. A failed open ends
    // this helper but not the calling test.
    static void write(const QString& path, const QByteArray& content)
    {
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir scratch;
    SandboxMigration::Roots roots;
};
} // namespace

TEST_F(DelegateMigration, FindingNothingStaysSilentAndNeverRunsAgain)
{
    ZRLogCapture first;
    SandboxMigration::performIfNecessary(roots);
    EXPECT_TRUE(first.lines().isEmpty()) << first.lines().join(QLatin1Char('\n')).toStdString();
    // Reads through a separate object made from the shared preferences' file name instead of
    // through the shared object itself.
    const ZRPreferences file(ZRPreferences::shared().fileName());
    EXPECT_TRUE(ZRApplicationPreferences::didPerformSandboxMigration.get(file));

    ZRLogCapture second;
    SandboxMigration::performIfNecessary(roots);
    EXPECT_TRUE(second.lines().isEmpty()) << second.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DelegateMigration, CopiesTheSupportFolderAndTheSettingsUnchanged)
{
    write(legacySupport(QStringLiteral("com.maroveld.Trovik-3")) + QStringLiteral("/queue.json"), "[1]");
    // A file one level below the support folder shows that the copy descends into subfolders.
    write(legacySupport(QStringLiteral("com.maroveld.Trovik-3")) + QStringLiteral("/integrations/a.tkci"), "code");
    // One boolean, one string and one integer, so a value type lost on the way from the property
    // list to the preferences shows up.
    const QVariantMap old = { { QStringLiteral("ZRDisableGrid"), true }, { QStringLiteral("fileNameFormat"), QStringLiteral("%(title)s") },
        { QStringLiteral("maxNumberOfConcurrentDownloads"), qint64(6) } };
    QDir().mkpath(QFileInfo(legacyPreferences()).absolutePath());
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(legacyPreferences(), old));

    ZRLogCapture log;
    SandboxMigration::performIfNecessary(roots);
    EXPECT_FALSE(log.contains(QStringLiteral("Failed"))) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Sandbox migration performed.")));
    QFile copied(destination() + QStringLiteral("/integrations/a.tkci"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("code"));
    EXPECT_TRUE(QFileInfo::exists(destination() + QStringLiteral("/queue.json")));
    const ZRPreferences file(ZRPreferences::shared().fileName());
    EXPECT_TRUE(ZRApplicationPreferences::disableGrid.get(file));
    EXPECT_EQ(file.string(QStringLiteral("fileNameFormat")), QStringLiteral("%(title)s"));
    // The fallback is 0, so a missing key gives 0 and cannot be mistaken for the migrated 6.
    EXPECT_EQ(file.integer(QStringLiteral("maxNumberOfConcurrentDownloads"), 0), 6);
}

TEST_F(DelegateMigration, SubscriptionEditionCopiesItsOwnFolderButNoSettings)
{
    // Both legacySupport() below and destination() use this identifier, so source and target
    // folder change together. legacyPreferences() has a fixed name and still points at the same
    // settings file.
    roots.applicationIdentifier = QStringLiteral("com.maroveld.trovik-tessim");
    write(legacySupport(roots.applicationIdentifier) + QStringLiteral("/history.sqlite"), "db");
    QDir().mkpath(QFileInfo(legacyPreferences()).absolutePath());
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(legacyPreferences(), QVariantMap { { QStringLiteral("ZRDisableGrid"), true } }));

    ZRLogCapture log;
    SandboxMigration::performIfNecessary(roots);
    EXPECT_TRUE(QFileInfo::exists(destination() + QStringLiteral("/history.sqlite")));
    EXPECT_FALSE(ZRApplicationPreferences::disableGrid.get());
    // Copying only the folder does not log the success line, yet the migration still counts as
    // done.
    EXPECT_FALSE(log.contains(QStringLiteral("Sandbox migration performed.")));
    EXPECT_TRUE(ZRApplicationPreferences::didPerformSandboxMigration.get());
}

TEST_F(DelegateMigration, UnusableSourcesAreLoggedAndLeaveExistingDataAlone)
{
    write(legacySupport(QStringLiteral("com.maroveld.Trovik-3")) + QStringLiteral("/queue.json"), "old");
    write(destination() + QStringLiteral("/queue.json"), "current");
    QDir().mkpath(QFileInfo(legacyPreferences()).absolutePath());
    // A readable property list whose root is an array: the file parses, but there are no keys to
    // take settings from.
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(legacyPreferences(), QVariantList { QStringLiteral("not a dictionary") }));

    ZRLogCapture log;
    SandboxMigration::performIfNecessary(roots);
    // An existing destination folder stops the folder copy as a whole; it is neither merged nor
    // overwritten, so queue.json must still read "current".
    EXPECT_TRUE(log.contains(QStringLiteral(" to ") + destination() + QStringLiteral(": the destination already exists")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to migrate ") + legacyPreferences()));
    QFile kept(destination() + QStringLiteral("/queue.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("current"));
    // Set although both sources failed, so failed sources are not tried again at the next start.
    EXPECT_TRUE(ZRApplicationPreferences::didPerformSandboxMigration.get());
}
