/*
 * Checks what the log prints by pointing the stderr descriptor at a temporary file while a
 * callback runs, then reading the bytes back. The capture object keeps the raw message, while the
 * stream gets the escaped one.
 */
#include "ZRCore/ZRLog.h"

#include <QDateTime>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// What ZRLog writes to stderr while `log` runs.
QByteArray stderrOf(const std::function<void()>& log)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    // Text buffered earlier has to leave before the switch, or it would land in the temporary
    // file. The flush after log() likewise comes before the descriptor is put back.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    log();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}
} // namespace

TEST(ZRLog, EachCallIsOneLineWhateverTheMessageHolds)
{
    ZRLogCapture capture;
    const QString hostile = QStringLiteral("Title\n2030-01-01T00:00:00.000 trovik: forged\r\\n");
    const QByteArray written = stderrOf([&] {
        ZRLog(hostile);
        ZRLog(QStringLiteral("next"));
    });
    // Two calls end in two line feeds, which split into three pieces, the last one empty.
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_EQ(lines.size(), 3) << written.constData();
    // The backslash already in the message is doubled, so a typed backslash and n stays distinct
    // from an escaped line feed.
    EXPECT_TRUE(lines.at(0).endsWith(" trovik: Title\\n2030-01-01T00:00:00.000 trovik: forged\\r\\\\n"));
    EXPECT_TRUE(lines.at(1).endsWith(" trovik: next"));
    EXPECT_TRUE(lines.at(2).isEmpty());
    // Tests see the message as it was given.
    EXPECT_EQ(capture.lines(), (QStringList { hostile, QStringLiteral("next") }));
}

TEST(ZRLog, EachLineStartsWithTheLocalTimeToTheMillisecond)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QByteArray written = stderrOf([] { ZRLog(QStringLiteral("stamped")); });
    // The stamp takes 23 characters: 10 for the date, one T and 12 for the time with milliseconds.
    const QDateTime stamped = QDateTime::fromString(QString::fromLatin1(written.left(23)), Qt::ISODateWithMs);
    ASSERT_TRUE(stamped.isValid()) << written.constData();
    EXPECT_EQ(written.mid(23), QByteArray(" trovik: stamped\n"));
    // Local time, not UTC: within a generous bound of the clock read just before.
    EXPECT_LT(std::abs(before.msecsTo(stamped)), 5 * 60 * 1000) << written.constData();
}
