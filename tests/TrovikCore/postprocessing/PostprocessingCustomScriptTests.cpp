/*
 * Runs small shell scripts through ZRCustomScriptRunner and checks what they receive and how their
 * failures come back. writeScript() creates an executable script, run() starts it and turns the
 * finished signal into a plain return value, and contents() reads back what the script wrote.
 * Script output is checked through ZRLogCapture, which is created before the run so that it sees
 * the lines.
 */
#include "TrovikCore/postprocessing/ZRCustomScriptRunner.h"

#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets run() take the Result back out of the QVariant in which QSignalSpy stores signal arguments.
Q_DECLARE_METATYPE(ZRCustomScriptRunner::Result)

namespace {

// The file name is fixed, so a second call with the same folder replaces the earlier script. The
// space in it checks that the path reaches the system as one piece.
QString writeScript(const QTemporaryDir& folder, const QByteArray& body)
{
    const QString path = folder.filePath(QStringLiteral("after download.sh"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

ZRCustomScriptRunner::Result run(const QString& script, const ZRCustomScriptRunner::Metadata& metadata, int timeoutMs = 10000)
{
    ZRCustomScriptRunner runner;
    // Connected before the run, because a script that cannot be started may be reported from
    // within run() itself.
    QSignalSpy finished(&runner, &ZRCustomScriptRunner::finished);
    runner.run(script, metadata, timeoutMs);
    // wait() looks for a further signal, so calling it after finished has already arrived would
    // use up the full ten seconds and fail.
    if (finished.isEmpty()) {
        EXPECT_TRUE(finished.wait(10000));
    }
    EXPECT_EQ(finished.size(), 1);
    // A missing signal has already been recorded as a failure, and the default Result lets the
    // caller carry on without reading an empty list.
    return finished.isEmpty() ? ZRCustomScriptRunner::Result() : finished.first().first().value<ZRCustomScriptRunner::Result>();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, the same as a file without
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each value travels as an argument and as an environment variable, and both copies must equal the
// original bytes.
TEST(PostprocessingCustomScript, HostileNamesArriveLiterally)
{
    QTemporaryDir folder;
    const QString work = folder.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    // Each value is written out with printf so that the test sees exactly what the script got.
    const QString script = writeScript(folder,
        "cd \"$(dirname \"$0\")/work\" || exit 3\n"
        "printf '%s' \"$1\" > arg1; printf '%s' \"$2\" > arg2; printf '%s' \"$3\" > arg3\n"
        "printf '%s' \"$TROVIK_FILE\" > env-file; printf '%s' \"$TROVIK_TITLE\" > env-title; printf '%s' \"$TROVIK_URL\" > env-url\n"
        "echo \"handled $#\"\n");
    // No such file is created, since only the text of the path matters. It mixes both kinds of
    // quotes, two forms of command substitution, a command separator and a letter outside ASCII.
    const QString hostile = work + QStringLiteral("/My \"clip\" 'x' $(touch pwned) `touch pwned2`; rm -rf ~ & \u00e9.mp4");
    ZRCustomScriptRunner::Metadata metadata;
    metadata.filePath = hostile;
    // The last two characters are a backslash and an n, not a line break. printf '%s' prints them
    // unchanged, so any difference would come from the runner.
    metadata.title = QStringLiteral("$(touch pwned) \"quoted\" \\n");
    metadata.url = QUrl(QStringLiteral("https://example.com/watch?v=1&list=$(id)"));

    ZRLogCapture log;
    const ZRCustomScriptRunner::Result result = run(script, metadata);

    ASSERT_TRUE(result.succeeded) << result.errorText.toStdString();
    EXPECT_EQ(contents(work + QStringLiteral("/arg1")), hostile.toUtf8());
    EXPECT_EQ(contents(work + QStringLiteral("/arg2")), metadata.title.toUtf8());
    EXPECT_EQ(contents(work + QStringLiteral("/arg3")), metadata.url.toString().toUtf8());
    EXPECT_EQ(contents(work + QStringLiteral("/env-file")), hostile.toUtf8());
    EXPECT_EQ(contents(work + QStringLiteral("/env-title")), metadata.title.toUtf8());
    EXPECT_EQ(contents(work + QStringLiteral("/env-url")), metadata.url.toString().toUtf8());
    // The script changes into the work folder first, so a substitution run after that would leave
    // its file there. The check without a folder covers one run in the directory of the test
    // process.
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/pwned2")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    // $# is the argument count, so this line shows that no value was split, and also that standard
    // output reaches the log.
    EXPECT_TRUE(log.contains(QStringLiteral("handled 3"))) << log.lines().join(u'\n').toStdString();
}

// Goes through three failures in turn: a script that exits with an error, one that overruns its
// limit and one that may not be executed.
TEST(PostprocessingCustomScript, FailuresAreReported)
{
    QTemporaryDir folder;
    ZRCustomScriptRunner::Metadata metadata;
    metadata.filePath = folder.filePath(QStringLiteral("a.mp4"));

    ZRLogCapture log;
    ZRCustomScriptRunner::Result result = run(writeScript(folder, "echo 'no space left' >&2\nexit 4\n"), metadata);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, 4);
    // The exit code has to appear in the text as well as in its own field, while the script's
    // standard error is looked for in the log.
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("4")));
    EXPECT_TRUE(log.contains(QStringLiteral("no space left")));

    // The script would sleep for ten seconds against a limit of 200 ms, so the result has to come
    // from the timeout.
    result = run(writeScript(folder, "sleep 10\n"), metadata, 200);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.timedOut);

    // Written without writeScript(), so the execute permission is never set.
    const QString plain = folder.filePath(QStringLiteral("not executable.sh"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntouch ran\n");
    file.close();
    result = run(plain, metadata);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("not executable")));
}
