/*
 * Checks that a write puts a complete new file in place of whatever stood at the path. Each test
 * that writes successfully has a folder of its own, so listings and leftovers belong to that test
 * alone. The results are read back through separate QFile objects, and the cases go from plain
 * replacement and a missing folder to symbolic links and access rights.
 */
#include "ZRCore/ZRAtomicFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ZRAtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/atomic");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/state.json");
    // The first content is longer on purpose: writing five bytes over 1000 without replacing the
    // file would leave 995 old ones at the end.
    ASSERT_TRUE(ZRAtomicFile::write(path, QByteArray(1000, 'a')));
    ASSERT_TRUE(ZRAtomicFile::write(path, "short"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("short"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("state.json") });
}

TEST(ZRAtomicFile, AFolderThatDoesNotExistIsReported)
{
    QString error;
    // The parent folder is not created by the write; callers have to make it first.
    EXPECT_FALSE(ZRAtomicFile::write(TestEnvironment::current().root() + QStringLiteral("/missing/file"), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write"))) << error.toStdString();
}

TEST(ZRAtomicFile, ALinkInPlaceOfTheFileIsReplacedNotWrittenThrough)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/atomic-link");
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/elsewhere");
    QFile elsewhere(target);
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.write("not ours");
    elsewhere.close();
    const QString path = folder + QStringLiteral("/state.json");
    // Covers a link to an existing file and one to nothing. Writing through the first would change
    // elsewhere, and through the second would create nowhere.
    for (const QString& pointsTo : { target, folder + QStringLiteral("/nowhere") }) {
        // QFile::link does not overwrite, and after the first round a regular file stands here. In
        // the first round there may be nothing to remove, so the result is ignored.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(pointsTo, path));
        ASSERT_TRUE(ZRAtomicFile::write(path, "ours"));

        EXPECT_FALSE(QFileInfo(path).isSymLink());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("ours"));
        ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
        EXPECT_EQ(elsewhere.readAll(), QByteArray("not ours"));
        // The same QFile is opened again in the next round, which would fail if it were still
        // open.
        elsewhere.close();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nowhere")));
    }
}

TEST(ZRAtomicFile, AnOwnerOnlyFileIsMadeAndKeptReadableByItsOwnerAlone)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/atomic-private");
    QDir().mkpath(folder);
    const QString fresh = folder + QStringLiteral("/fresh.json");
    const QString widened = folder + QStringLiteral("/widened.json");
    QFile old(widened);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Sets the wide rights explicitly, so that they do not depend on the process's umask. The
    // write must not carry them over to the new file.
    ASSERT_TRUE(QFile::setPermissions(widened, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const QString& path : { fresh, widened }) {
        ASSERT_TRUE(ZRAtomicFile::write(path, "secret", nullptr, ZRAtomicFile::Access::OwnerOnly));
        // Qt reports the owner's rights twice, as Owner and as User bits. The mask 0x0FFF drops
        // the Owner bits and keeps User, Group and Other, so a right for group or others would
        // make the comparison fail.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser) << path.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("secret"));
    }
    // The two files are fresh.json and widened.json.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "no temporary left behind";
}
