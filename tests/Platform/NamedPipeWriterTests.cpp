/*
 * Tests the named pipe writer against real reader processes: bytes written before a reader exists
 * must still reach it in order, and a reader that quits must not take this process down. A write
 * larger than the pipe is queued and passed on while events are processed, so the tests wait with
 * QTest::qWaitFor, and pending() tells how much is still queued. The last test checks that an
 * existing file is left alone.
 */
#include "Platform/NamedPipeWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Steps by 7 per byte and shifts by one more every 4096 bytes. Without the i / 4096 term the bytes
// would repeat every 256, and a lost or swapped 4096-byte block would go unnoticed; with it, byte
// 0 is 0 and byte 4096 is 1.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

TEST(NamedPipeWriter, AReaderThatOpensLateGetsEveryByteInOrderAndThenTheEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Platform::NamedPipeWriter pipe;
    ASSERT_TRUE(pipe.create(folder.filePath("input.fifo"))) << pipe.errorString().toStdString();
    // Far more than a pipe holds, written before anyone reads and after.
    const QByteArray first = pattern(3 << 20);
    const QByteArray second = pattern(512 * 1024 + 3);
    pipe.write(first);
    // Lets events run while there is no reader, so the writer really meets a pipe that nobody has
    // opened.
    QTest::qWait(50);
    QProcess reader;
    reader.setStandardOutputFile(folder.filePath("copy"));
    reader.start(QStringLiteral("cat"), { pipe.path() });
    ASSERT_TRUE(reader.waitForStarted());
    pipe.write(second);
    // Closing comes while bytes may still be queued. cat exits when it sees the end of the pipe,
    // so its exit shows that the end was delivered after the data.
    pipe.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(pipe.pending(), 0);
    QFile copy(folder.filePath("copy"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == first + second);
}

TEST(NamedPipeWriter, AReaderThatGoesAwayEndsTheWritingNotTheProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path;
    {
        Platform::NamedPipeWriter pipe;
        ASSERT_TRUE(pipe.create(folder.filePath("input.fifo")));
        path = pipe.path();
        QProcess reader;
        reader.start(QStringLiteral("head"), { QStringLiteral("-c"), QStringLiteral("10"), pipe.path() });
        ASSERT_TRUE(reader.waitForStarted());
        // 4 MiB cannot fit in the pipe, so head leaves after its 10 bytes with most of the data
        // still unsent.
        pipe.write(pattern(4 << 20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(reader.readAllStandardOutput().size(), 10);
        // The next write finds nobody reading: what is left is dropped, and we are still here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pipe.pending() == 0; }, 5000));
        pipe.write("more");
        EXPECT_EQ(pipe.pending(), 0);
        EXPECT_TRUE(QFile::exists(path));
    }
    // Destroying the writer removes the pipe from the folder, although it stayed there after the
    // reader left.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(NamedPipeWriter, NothingIsMadeWhereAFileIsAlready)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile existing(folder.filePath("taken"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    {
        Platform::NamedPipeWriter pipe;
        EXPECT_FALSE(pipe.create(existing.fileName()));
        EXPECT_FALSE(pipe.errorString().isEmpty());
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
}
