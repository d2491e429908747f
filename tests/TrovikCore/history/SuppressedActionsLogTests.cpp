/*
 * Checks a log of suppressed actions that keeps itself in a JSON file. Each test that writes gets
 * its own path from freshLogPath(), and opening another manager on the same path shows what
 * reached the disk rather than what is held in memory. A change handler counts announcements, so
 * that calls without effect can be told from real changes. Damaged input is written by hand before
 * a manager opens it.
 */
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using Type = SuppressedAction::ActionType;

// The counter is raised before use, so the first path lies in suppressed-1 and the next in
// suppressed-2. The folder is not created here.
QString freshLogPath()
{
    static int counter = 0;
    return TestEnvironment::current().root() + QStringLiteral("/suppressed-%1/suppressed-actions.json").arg(++counter);
}

SuppressedAction action(const char* url, Type type) { return { QUrl(QString::fromUtf8(url)), type }; }

const QList<SuppressedAction> loggedActions {
    action("https://www.example.com/watch?v=1", Type::DuplicateDownload),
    action("https://members.example.com/video", Type::Login),
    action("https://www.example.com/page?q=a%20b", Type::UnsupportedLink),
    action("", Type::QueueReset),
};

TEST(SuppressedActionsLog, KeepsTheOrderOfArrivalAcrossARestart)
{
    const QString path = freshLogPath();
    int changes = 0;
    {
        SuppressedActionsLogManager log(path);
        log.setChangeHandler([&] { ++changes; });
        for (const SuppressedAction& entry : loggedActions)
            log.append(entry);
        log.append(loggedActions[0]);
        // Four appends from the loop and the repeated one make five; remove(1) then drops the
        // Login entry and is the sixth change.
        EXPECT_EQ(changes, 5);
        EXPECT_EQ(log.actions(), loggedActions + QList { loggedActions[0] }) << "a repeated prompt is its own entry";
        log.remove(1);
        EXPECT_EQ(changes, 6);
    }
    // The first manager is gone by now, so these entries can come from the file alone.
    SuppressedActionsLogManager restarted(path);
    EXPECT_EQ(restarted.actions(), (QList { loggedActions[0], loggedActions[2], loggedActions[3], loggedActions[0] }));
    // The default form of toString() would show %20 as a space and hide a change in the encoding.
    EXPECT_EQ(restarted.actions()[1].url.toString(QUrl::FullyEncoded), QStringLiteral("https://www.example.com/page?q=a%20b"));

    restarted.clear();
    EXPECT_TRUE(SuppressedActionsLogManager(path).actions().isEmpty()) << "a cleared log stays cleared";
}

TEST(SuppressedActionsLog, ChangesThatChangeNothingAreNotAnnounced)
{
    SuppressedActionsLogManager log(freshLogPath());
    int changes = 0;
    log.setChangeHandler([&] { ++changes; });
    log.clear();
    log.append(loggedActions[0]);
    // With one entry, index 1 is just past the end and -1 before the start.
    log.remove(1);
    log.remove(-1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log.actions().size(), 1);
}

TEST(SuppressedActionsLog, ADamagedFileIsSetAsideAndTheLogStartsEmpty)
{
    // A fault in one entry discards the whole list: in the first case the entry before the cut is
    // complete, yet the log must come up empty.
    const QList<std::pair<const char*, QByteArray>> damaged {
        { "cut short", R"([{"url":"https://www.example.com/","type":0},{"url":"htt)" },
        { "not a list", R"({"url":"https://www.example.com/","type":0})" },
        { "unknown type", R"([{"url":"https://www.example.com/","type":7}])" },
        { "no link", R"([{"type":1}])" },
        { "a support hint without its link", R"([{"url":"","type":5}])" },
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        const QString path = freshLogPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Capturing starts before the manager exists, so that a line logged while it opens the
        // file is caught.
        ZRLogCapture lines;
        SuppressedActionsLogManager log(path);
        EXPECT_TRUE(log.actions().isEmpty());
        EXPECT_TRUE(lines.contains(QStringLiteral("could not be read; set aside as ") + path + QStringLiteral(".damaged-")))
            << lines.lines().join('\n').toStdString();
        const QStringList setAside = QFileInfo(path).dir().entryList({ QStringLiteral("*.damaged-*") }, QDir::Files);
        // Fatal, because first() below needs a non-empty list. The count of one relies on each
        // case having a new folder.
        ASSERT_EQ(setAside.size(), 1);
        QFile kept(QFileInfo(path).dir().filePath(setAside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content) << "the damaged file is kept as it was";

        log.append(loggedActions[1]);
        EXPECT_EQ(SuppressedActionsLogManager(path).actions(), QList { loggedActions[1] }) << "a fresh log replaces it";
    }
}

TEST(SuppressedActionsLog, TheSharedLogLivesInTheDataFolder)
{
    EXPECT_EQ(SuppressedActionsLogManager::shared().filePath(), ZRStandardLocations::dataDirectory() + QStringLiteral("/suppressed-actions.json"));
}
} // namespace
