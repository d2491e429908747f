#include "PlomtideCore/PTFFmpegLocator.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Sets the permissions outright after writing, so whether the owner may run the script depends on
// the argument alone.
QString writeTool(const QTemporaryDir& folder, const QString& name, bool executable)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    file.setPermissions(permissions);
    return path;
}

class PTFFmpegLocatorTest : public ::testing::Test {
protected:
    // The preference outlives the fixture. Left set, it would point the next test into a deleted
    // folder.
    void TearDown() override { PTFFmpegLocator::customFFmpegPath.set(std::nullopt); }
    QTemporaryDir folder;
};
} // namespace

TEST_F(PTFFmpegLocatorTest, UsesTheInstalledToolsWithoutACustomPath)
{
    ASSERT_FALSE(PTFFmpegLocator::customFFmpegPath.get().has_value());
    // The development machine has ffmpeg installed.
    EXPECT_EQ(PTFFmpegLocator::ffmpegPath(), std::optional(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))));
    EXPECT_EQ(PTFFmpegLocator::ffprobePath(), std::optional(QStandardPaths::findExecutable(QStringLiteral("ffprobe"))));
}

TEST_F(PTFFmpegLocatorTest, PrefersAnExecutableCustomBuildAndItsProbe)
{
    // The custom name is not plain "ffmpeg", yet the probe is expected as "ffprobe" in the same
    // folder.
    const QString ffmpeg = writeTool(folder, QStringLiteral("ffmpeg-git"), true);
    const QString ffprobe = writeTool(folder, QStringLiteral("ffprobe"), true);
    PTFFmpegLocator::customFFmpegPath.set(ffmpeg);

    EXPECT_EQ(PTFFmpegLocator::ffmpegPath(), std::optional(ffmpeg));
    EXPECT_EQ(PTFFmpegLocator::ffprobePath(), std::optional(ffprobe));
}

TEST_F(PTFFmpegLocatorTest, FallsBackWhenTheCustomPathCannotRun)
{
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A folder usually has its execute bit set, so the last case needs more than a permission
    // check to be turned down.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        { "not executable", writeTool(folder, QStringLiteral("ffmpeg"), false) },
        { "missing", folder.filePath(QStringLiteral("nothing-here")) },
        { "a folder", folder.path() },
    };
    for (const auto& entry : cases) {
        PTFFmpegLocator::customFFmpegPath.set(entry.path);
        EXPECT_EQ(PTFFmpegLocator::ffmpegPath(), std::optional(installed)) << entry.name;
    }
}

TEST_F(PTFFmpegLocatorTest, FindsNothingWhenNoToolIsAnywhere)
{
    const QByteArray path = qgetenv("PATH");
    // The temporary folder is empty, so neither PATH nor the custom path leads to a tool.
    qputenv("PATH", folder.path().toUtf8());
    PTFFmpegLocator::customFFmpegPath.set(folder.filePath(QStringLiteral("missing")));
    const std::optional<QString> found = PTFFmpegLocator::ffmpegPath();
    // PATH belongs to the whole process, so it is put back before anything is checked.
    qputenv("PATH", path);
    EXPECT_FALSE(found.has_value());
}
