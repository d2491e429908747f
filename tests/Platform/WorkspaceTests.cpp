/*
 * Tests opening links and showing files on the desktop. reveal() asks the file manager over D-Bus
 * to select the file and, when there is no bus, starts an opener program with the containing
 * folder. A fake file manager and a script that records its arguments stand at the ends of these
 * two routes, so a test can tell which one was taken. The last test covers the recorder that
 * replaces the shared workspace.
 */
#include "Platform/DesktopWorkspace.h"

#include "FakeBusServices.h"
#include "PlatformMessageCapture.h"
#include "PrivateBus.h"
#include "RecordingWorkspace.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using Platform::DesktopWorkspace;

namespace {
// Creates an empty file and its parent folders. The file has to exist, since reveal() fails for a
// missing one; its contents do not matter.
QString makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// A stand-in for xdg-open that writes its arguments, one per line, to a file.
QString makeRecordingOpener(const QString& recordPath)
{
    const QString script = TestEnvironment::current().root() + QStringLiteral("/record-opener.sh");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    // The script writes to a .part file and then renames it. waitForFile() looks for the final
    // name, so it never reads a half-written record. One line per argument shows whether a path
    // with spaces arrived in one piece.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + recordPath.toUtf8() + ".part\"\nmv \""
               + recordPath.toUtf8() + ".part\" \"" + recordPath.toUtf8() + "\"\n");
    // Closing flushes the text and is needed before the script is started, as Linux refuses to run
    // a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// Looks every 20 ms for up to 10 seconds, because the opener runs as a separate process. If the
// file never appears the result is empty, so the caller's comparison fails instead of hanging.
QString waitForFile(const QString& path)
{
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

TEST(DesktopWorkspace, RefusesLinksThatAreNotWebFileOrMail)
{
    const struct {
        const char* link;
        bool openable;
    } cases[] = {
        { "https://example.com/watch?v=1", true },
        { "HTTP://example.com/", true },
        { "file:///tmp/video.mp4", true },
        { "mailto:support@example.com", true },
        { "javascript:alert(1)", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "smb://host/share", false },
        { "trovik://download?url=x", false },
        { "", false },
    };
    for (const auto& test : cases)
        EXPECT_EQ(DesktopWorkspace::isOpenableScheme(QUrl(QString::fromUtf8(test.link))), test.openable) << test.link;
}

TEST(DesktopWorkspace, OpenRefusesAndSaysWhy)
{
    PlatformMessageCapture log;
    DesktopWorkspace workspace(PrivateBus::absent(QStringLiteral("workspace-absent-bus")));
    EXPECT_FALSE(workspace.open(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_TRUE(log.contains(QStringLiteral("javascript")));
    // The file scheme is allowed, so this is refused for another reason: the file does not exist.
    // The log names it.
    EXPECT_FALSE(workspace.open(QUrl::fromLocalFile(TestEnvironment::current().root() + QStringLiteral("/gone.mp4"))));
    EXPECT_TRUE(log.contains(QStringLiteral("gone.mp4")));
}

TEST(DesktopWorkspace, RevealWithoutBusOpensTheFolderAsOneArgument)
{
    const QString root = TestEnvironment::current().root();
    // Spaces, a double dash, a semicolon and a command substitution: a shell would split this name
    // or run touch.
    const QString folder = root + QStringLiteral("/Downloads/Vidéos -- new; $(touch pwned)");
    const QString file = makeFile(folder + QStringLiteral("/clip one.mp4"));
    const QString record = root + QStringLiteral("/opener-arguments.txt");

    PlatformMessageCapture log;
    DesktopWorkspace workspace(PrivateBus::absent(QStringLiteral("workspace-absent-bus")), makeRecordingOpener(record));
    ASSERT_TRUE(workspace.reveal(file));
    // One line means one argument, and it is the folder rather than the clip inside it.
    EXPECT_EQ(waitForFile(record), folder + QStringLiteral("\n"));
    // Expanding the name in a shell would have left this file in the working folder.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
    EXPECT_TRUE(log.contains(QStringLiteral("No session bus")));
}

TEST(DesktopWorkspace, RevealOfMissingFileFailsWithoutOpeningAnything)
{
    const QString root = TestEnvironment::current().root();
    const QString record = root + QStringLiteral("/opener-arguments-missing.txt");
    DesktopWorkspace workspace(PrivateBus::absent(QStringLiteral("workspace-absent-bus")), makeRecordingOpener(record));
    EXPECT_FALSE(workspace.reveal(root + QStringLiteral("/missing.mp4")));
    // An opener started by mistake would need a moment to write its record, so the check for
    // absence waits first.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(record));
}

TEST(DesktopWorkspace, RevealFailsWhenNoOpenerCanStart)
{
    const QString file = makeFile(TestEnvironment::current().root() + QStringLiteral("/a.mp4"));
    PlatformMessageCapture log;
    // The file exists, so the failure comes from the opener, and reveal() must report it rather
    // than claim success.
    DesktopWorkspace workspace(PrivateBus::absent(QStringLiteral("workspace-absent-bus")), QStringLiteral("/nonexistent/opener"));
    EXPECT_FALSE(workspace.reveal(file));
    EXPECT_TRUE(log.contains(QStringLiteral("Could not start")));
}

TEST(DesktopWorkspace, RevealAsksTheFileManagerToSelectTheFile)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    auto* fileManager = new FakeFileManager;
    bus.serve(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"), fileManager);
    const QString root = TestEnvironment::current().root();
    // In a URI an unencoded # starts a fragment and would cut the path short. Turning the received
    // URI back into a local path below shows that it was encoded correctly.
    const QString file = makeFile(root + QStringLiteral("/Downloads/Vidéo #1.mp4"));
    const QString record = root + QStringLiteral("/opener-arguments-bus.txt");

    DesktopWorkspace workspace(bus.connect(QStringLiteral("workspace-client")), makeRecordingOpener(record));
    ASSERT_TRUE(workspace.reveal(file));
    // reveal() returns after the file manager has answered, so the call is already recorded and no
    // waiting is needed.
    ASSERT_EQ(fileManager->shown().size(), 1);
    EXPECT_EQ(QUrl(fileManager->shown().first()).toLocalFile(), file);
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(record)) << "no folder is opened when the file manager answered";
}

TEST(RecordingWorkspace, InstalledAsSharedRecordsAndAnswers)
{
    RecordingWorkspace* recorder = RecordingWorkspace::install();
    // The recorder answers with this value, and still records the request when it is false.
    recorder->result = false;
    EXPECT_FALSE(Platform::Workspace::shared().open(QUrl(QStringLiteral("https://example.com"))));
    EXPECT_FALSE(Platform::Workspace::shared().reveal(QStringLiteral("/x/y.mp4")));
    EXPECT_EQ(recorder->openedUrls, QList<QUrl> { QUrl(QStringLiteral("https://example.com")) });
    EXPECT_EQ(recorder->revealedPaths, QStringList { QStringLiteral("/x/y.mp4") });
    Platform::Workspace::setShared(nullptr);
}
