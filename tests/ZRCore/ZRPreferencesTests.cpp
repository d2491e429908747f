/*
 * Exercises the settings store against real files, together with the typed wrappers and standard
 * folders that go with it. Tests reach a store either through the shared instance, whose path
 * follows the configuration home, or by opening one on a file of their own. Several judge the
 * saved state from outside the object that wrote it: by a second store, the inode, grep or a child
 * process. The child is this same binary, told through an environment variable which folder to
 * write to, and its parent reads the file once it has ended.
 */
#include "ZRCore/ZRPreference.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRStandardLocations.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A small record for encode() and decode(). Reading refuses an object without a text name, while a
// missing count simply becomes 0.
struct Sample {
    QString name;
    int count = 0;
    QJsonObject toJson() const { return { { QStringLiteral("name"), name }, { QStringLiteral("count"), count } }; }
    static std::optional<Sample> fromJson(const QJsonObject& object)
    {
        if (!object.value(QStringLiteral("name")).isString())
            return std::nullopt;
        return Sample { object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("count")).toInt() };
    }
};
} // namespace

TEST(ZRPreferences, SharedStoreLivesInTheConfigurationFolder)
{
    EXPECT_EQ(ZRPreferences::shared().fileName(), TestEnvironment::current().configHome() + QStringLiteral("/trovik/trovik.conf"));
}

TEST(ZRPreferences, AbsentKeysReadAsTheirDefault)
{
    ZRPreferences& store = ZRPreferences::shared();
    EXPECT_TRUE(store.boolean(QStringLiteral("missingBool"), true));
    EXPECT_FALSE(store.boolean(QStringLiteral("missingBool"), false));
    EXPECT_EQ(store.integer(QStringLiteral("missingInt"), 42), 42);
    EXPECT_FALSE(store.value(QStringLiteral("missing")).has_value());
}

TEST(ZRPreferences, ValuesSurviveAReopen)
{
    const QString file = TestEnvironment::current().root() + QStringLiteral("/reopen.conf");
    {
        // The inner scope destroys this store before the file is opened again. As synchronize() is
        // not called, the values must be on disk by the time the object is gone.
        ZRPreferences store(file);
        store.setBoolean(QStringLiteral("flag"), true);
        store.setInteger(QStringLiteral("number"), -7);
        // The text holds an equals sign, which also parts key from value in the file, so it must
        // come back unsplit.
        store.setString(QStringLiteral("text"), QStringLiteral("a=b; c/d"));
    }
    ZRPreferences reopened(file);
    EXPECT_TRUE(reopened.boolean(QStringLiteral("flag"), false));
    EXPECT_EQ(reopened.integer(QStringLiteral("number"), 0), -7);
    EXPECT_EQ(reopened.string(QStringLiteral("text")), QStringLiteral("a=b; c/d"));
}

// Writing the file anew replaces it, so its inode tells whether a sync wrote it.
TEST(ZRPreferences, AValueAlreadyStoredIsNotWrittenAgain)
{
    const QString file = TestEnvironment::current().root() + QStringLiteral("/unchanged.conf");
    ZRPreferences store(file);
    // Gives 0 when the file cannot be examined, which is why the first reading is asserted to be
    // non-zero before it serves as the reference.
    const auto inode = [&file]() -> ino_t {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
    };
    store.setInteger(QStringLiteral("number"), 5);
    store.setString(QStringLiteral("text"), QStringLiteral("same"));
    store.synchronize();
    const auto written = inode();
    ASSERT_NE(written, ino_t(0));

    store.setInteger(QStringLiteral("number"), 5);
    store.setString(QStringLiteral("text"), QStringLiteral("same"));
    // Removing a key that was never there must not count as a change either.
    store.set(QStringLiteral("absent"), std::nullopt);
    store.synchronize();
    EXPECT_EQ(inode(), written) << "an unchanged value rewrote the file";

    // A real change has to show up in the inode, or a store that had stopped saving would pass the
    // check above.
    store.setInteger(QStringLiteral("number"), 6);
    store.synchronize();
    EXPECT_NE(inode(), written);
    EXPECT_EQ(ZRPreferences(file).integer(QStringLiteral("number"), 0), 6);
}

TEST(ZRPreferences, SettingAnAbsentValueRemovesTheKey)
{
    ZRPreferences& store = ZRPreferences::shared();
    store.setInteger(QStringLiteral("downloadThrottle"), 1000);
    ASSERT_TRUE(store.contains(QStringLiteral("downloadThrottle")));
    store.set(QStringLiteral("downloadThrottle"), std::nullopt);
    EXPECT_FALSE(store.contains(QStringLiteral("downloadThrottle")));
    // The listing of the whole store must agree with contains(), so a removed key leaves no empty
    // entry behind.
    EXPECT_FALSE(store.dictionaryRepresentation().contains(QStringLiteral("downloadThrottle")));
}

TEST(ZRPreferences, RecordsRoundTripAndUndecodableOnesReadAsAbsent)
{
    ZRPreferences& store = ZRPreferences::shared();
    store.encode(std::optional<Sample>(Sample { QStringLiteral("x"), 3 }), QStringLiteral("record"));
    const std::optional<Sample> decoded = store.decode<Sample>(QStringLiteral("record"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->name, QStringLiteral("x"));
    EXPECT_EQ(decoded->count, 3);

    // The three texts fail at different stages: the first is not JSON, the second is an array
    // where an object is needed, and the third is an object that Sample::fromJson() turns down for
    // want of a name.
    for (const char* damaged : { "not json", "[1,2]", "{\"count\":1}" }) {
        store.setString(QStringLiteral("record"), QString::fromLatin1(damaged));
        EXPECT_FALSE(store.decode<Sample>(QStringLiteral("record")).has_value()) << damaged;
    }
    // Encoding an empty optional takes the key away instead of storing an empty record.
    store.encode(std::optional<Sample>(), QStringLiteral("record"));
    EXPECT_FALSE(store.contains(QStringLiteral("record")));
}

TEST(ZRPreferences, TypedPreferenceUsesItsDefaultAndRemovesAbsentOptionals)
{
    static const ZRPreference<qint64> limit("maxNumberOfConcurrentDownloads", 3);
    static const ZRPreference<std::optional<qint64>> throttle("downloadThrottle", std::nullopt);
    // This relies on nothing being stored under the key yet, so that 3 can only come from the
    // default.
    EXPECT_EQ(limit.get(), 3);
    limit.set(5);
    EXPECT_EQ(limit.get(), 5);
    EXPECT_FALSE(throttle.get().has_value());
    throttle.set(2048);
    EXPECT_EQ(throttle.get(), 2048);
    throttle.set(std::nullopt);
    EXPECT_FALSE(ZRPreferences::shared().contains(QStringLiteral("downloadThrottle")));
}

TEST(ZRPreferences, ASynchronisedWriteIsSeenByAnotherProcess)
{
    ZRPreferences& store = ZRPreferences::shared();
    store.perform([&] { store.setString(QStringLiteral("fileNameFormat"), QStringLiteral("{title}")); });
    // Another process reads the file as it is on disk now.
    QProcess reader;
    // grep -c prints the number of matching lines, so 1 means the setting stands in the file once,
    // with its braces written as they are.
    reader.start(QStringLiteral("grep"), { QStringLiteral("-c"), QStringLiteral("fileNameFormat={title}"), store.fileName() });
    ASSERT_TRUE(reader.waitForFinished(5000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), "1");
}

// The later part of AChangeMadeWhileQuittingReachesTheFile: this test binary run again.
TEST(ZRPreferencesChild, ChangesASettingAndQuits)
{
    // Empty in an ordinary run of the whole binary, where this test then skips itself. Only the
    // parent test sets it.
    const QByteArray folder = qgetenv("TROVIK_TEST_PREFERENCES_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the later part of another test";
    // Has to come before the call to shared(), so that the store's path is built from the folder
    // the parent will read.
    qputenv("XDG_CONFIG_HOME", folder);
    // No event loop runs after this, as in a handler of the application's last moments.
    ZRPreferences::shared().setString(QStringLiteral("fileNameFormat"), QStringLiteral("{title} at exit"));
}

TEST(ZRPreferences, AChangeMadeWhileQuittingReachesTheFile)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/child-config");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TROVIK_TEST_PREFERENCES_FOLDER"), folder);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=ZRPreferencesChild.*") });
    ASSERT_TRUE(child.waitForFinished(20000));
    // A skipped child would also exit with 0, so this only shows that no check failed there. The
    // text read from the file below is the proof.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    ZRPreferences written(folder + QStringLiteral("/trovik/trovik.conf"));
    EXPECT_EQ(written.string(QStringLiteral("fileNameFormat")), QStringLiteral("{title} at exit"));
}

TEST(ZRStandardLocations, TheTemporaryFolderIsPrivateEvenWhenItsNameWasTakenFirst)
{
    const QString root = TestEnvironment::current().root() + QStringLiteral("/shared-tmp");
    const QString others = TestEnvironment::current().root() + QStringLiteral("/someone-else");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(others));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    // Without a runtime folder the choice falls to TMPDIR, which puts the expected base inside the
    // test's own root, for example shared-tmp/trovik-1000 for user id 1000.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", root.toUtf8());
    const QString base = root + QStringLiteral("/trovik-") + QString::number(getuid());
    // isDir() follows links, hence the separate link check. The mode must be exactly 0700; Qt
    // reports the rights of the owner and of the current user as separate flags, so both sets are
    // listed.
    const auto isPrivate = [](const QString& path) {
        const QFileInfo info(path);
        return info.isDir() && !info.isSymLink() && info.ownerId() == getuid()
            && info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                      | QFile::WriteUser | QFile::ExeUser);
    };

    // Our own folder left open by an older start is closed again and used.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/trovik-tmp")));
    // 0x7777 grants read, write and execute to all four of Qt's classes: owner, user, group and
    // other.
    QFile::setPermissions(base, QFileDevice::Permissions(0x7777));
    QFile::setPermissions(base + QStringLiteral("/trovik-tmp"), QFileDevice::Permissions(0x7777));
    EXPECT_EQ(ZRStandardLocations::temporaryDirectory(), base + QStringLiteral("/trovik-tmp"));
    EXPECT_TRUE(isPrivate(base));
    EXPECT_TRUE(isPrivate(base + QStringLiteral("/trovik-tmp")));

    // A link in its place leads to someone else's folder: ours is made elsewhere.
    for (const QString& link : { base + QStringLiteral("/trovik-tmp"), base }) {
        SCOPED_TRACE(link.toStdString());
        // The inner folder is replaced first, because base must still be a real folder to hold
        // that link. The second round then replaces base itself.
        ASSERT_TRUE(QDir(link).removeRecursively());
        ASSERT_TRUE(QFile::link(others, link));
        const QString folder = ZRStandardLocations::temporaryDirectory();
        EXPECT_TRUE(isPrivate(folder));
        EXPECT_FALSE(QFileInfo(folder).canonicalFilePath().startsWith(QFileInfo(others).canonicalFilePath()));
        // Anything created through the link would show up here, even if the returned path looked
        // right.
        EXPECT_TRUE(QDir(others).isEmpty());
        // Removes the link and not the folder it points to, which frees the path and keeps the
        // target for the next round.
        ASSERT_TRUE(QFile::remove(link));
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);
}

TEST(ZRStandardLocations, TheDefaultDownloadFolderIsCreatedWhenMissing)
{
    const QString folder = ZRStandardLocations::downloadsDirectory();
    // The first call served to learn the path. With the folder gone, the second must create it
    // again and give the same answer.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(ZRStandardLocations::downloadsDirectory(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(folder.startsWith(TestEnvironment::current().homeDir()));
}
