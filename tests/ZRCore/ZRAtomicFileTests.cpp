#include "ZRCore/ZRAtomicFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ZRAtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/atomic");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/state.json");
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
    EXPECT_FALSE(ZRAtomicFile::write(TestEnvironment::current().root() + QStringLiteral("/missing/file"), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write"))) << error.toStdString();
}
