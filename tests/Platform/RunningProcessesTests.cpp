/*
 * Checks the reading of process names from a procfs tree. Most cases use a made-up tree of
 * <process id>/comm files under the test's own root, which allows odd entries to be placed at
 * will; the last one asks the shared instance about the running system.
 */
#include "Platform/RunningProcesses.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using Platform::ProcfsRunningProcesses;

namespace {
// Creates <root>/<entry>/comm along with its folders. The contents include the trailing newline
// that the kernel writes. A failing ASSERT in here returns from this helper only, and the calling
// test goes on.
void writeComm(const QString& root, const QString& entry, const QByteArray& contents)
{
    QDir().mkpath(root + QLatin1Char('/') + entry);
    QFile file(root + QLatin1Char('/') + entry + QStringLiteral("/comm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

TEST(RunningProcesses, ReadsNamesInProcessIdOrderAndSkipsWhatIsNotAProcess)
{
    const QString root = TestEnvironment::current().root() + QStringLiteral("/proc");
    // As text "10" sorts before "9", and it is also written first. Expecting bash before
    // opensnitchd therefore shows that the ids are ordered as numbers.
    writeComm(root, QStringLiteral("10"), "opensnitchd\n");
    writeComm(root, QStringLiteral("9"), "bash\n");
    writeComm(root, QStringLiteral("self"), "ignored\n");     // not a process id
    writeComm(root, QStringLiteral("11"), "\n");              // a kernel thread without a name
    QDir().mkpath(root + QStringLiteral("/12"));              // ended while being read: no comm
    // The space belongs to the name and must be kept; just the newline is removed.
    writeComm(root, QStringLiteral("300"), "AdLock Service\n");

    EXPECT_EQ(ProcfsRunningProcesses(root).names(),
        QStringList({ QStringLiteral("bash"), QStringLiteral("opensnitchd"), QStringLiteral("AdLock Service") }));
}

TEST(RunningProcesses, AMissingRootGivesNoNames)
{
    EXPECT_TRUE(ProcfsRunningProcesses(TestEnvironment::current().root() + QStringLiteral("/absent")).names().isEmpty());
}

TEST(RunningProcesses, TheRealListHoldsThisTestProcess)
{
    // The kernel cuts names to 15 characters.
    const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    EXPECT_TRUE(Platform::RunningProcesses::shared().names().contains(ownName));
}
