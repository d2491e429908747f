/*
 * Checks how desktop entries are read, listed for a file type and turned into a command line. The
 * fixture puts a system data folder of its own at the front of XDG_DATA_DIRS, and the helpers
 * write entries there and in the user's folder. The first test looks only at the arguments built,
 * the second at which entries are listed and in what order, and the last starts a real script to
 * see what a program receives.
 */
#include "Platform/DesktopEntry.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using Platform::DesktopEntry;

namespace {
// Creates missing parent folders and returns the path, so a call can be nested where the path is
// needed.
QString writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The owner's execute permission is what lets the script in the last test be started as a
    // program.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The user's and the system's applications folders of this test alone.
class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so that TearDown() can put it back, as the environment is shared by the whole test
        // process.
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        // The system's folders stay after ours: the MIME database lives there.
        const QByteArray system = m_savedDataDirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : m_savedDataDirs;
        qputenv("XDG_DATA_DIRS", systemData().toUtf8() + ':' + system);
    }
    // A variable that was unset comes back empty, which the XDG rules treat the same way.
    void TearDown() override { qputenv("XDG_DATA_DIRS", m_savedDataDirs); }

    static QString root() { return TestEnvironment::current().root(); }
    static QString systemData() { return root() + QStringLiteral("/system-data"); }
    static QString userEntry(const QString& name) { return TestEnvironment::current().dataHome() + QStringLiteral("/applications/") + name; }
    static QString systemEntry(const QString& name) { return systemData() + QStringLiteral("/applications/") + name; }
    // The extra lines go before the action group, so they belong to the main entry. That second
    // group has an Exec of its own, which must not replace the main one. The three values are
    // filled in by a single arg() call, so a percent sign in one of them is not taken as a
    // placeholder for the next.
    static QString entry(const QString& path, const QString& name, const QString& exec, const QString& extra = QString())
    {
        return writeFile(path, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=video/mp4;video/x-matroska;\n%3\n"
                                               "[Desktop Action Other]\nExec=/bin/false\n")
                                   .arg(name, exec, extra)
                                   .toUtf8());
    }

private:
    QByteArray m_savedDataDirs;
};
} // namespace

TEST_F(DesktopEntryTest, TheFileIsOneArgumentWhereverExecAsksForIt)
{
    // Holds spaces, quotes, a command substitution and a semicolon, all of which a shell would act
    // on. It must come through as one unchanged argument.
    const QString file = QStringLiteral("/media/clip 'one' $(touch pwned); rm -rf ~.mp4");
    // commandFor() answers with the full path of the program, so the expected list starts with the
    // path found here and not with "sh".
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    // A code inside a word is replaced in place, as in --file=%f, while %i grows into two
    // arguments, --icon and the icon name. %c becomes the entry's name, and %% a single percent
    // sign.
    const struct {
        const char* exec;
        QStringList arguments;
    } cases[] = {
        { "sh %f", { file } },
        { "sh %U", { file } },
        { "sh --play %u --fullscreen", { "--play", file, "--fullscreen" } },
        { "sh --file=%f", { "--file=" + file } },
        { "sh", { file } },   // no field code: the file comes last
        { "sh \"two words\" %F", { "two words", file } },
        { "sh --rate=100%% %c %f", { "--rate=100%", "Player", file } },
        { "sh %i %f", { "--icon", "player-icon", file } },
        { "sh %d %D %n %N %v %m %f", { file } },   // deprecated codes vanish
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.exec);
        DesktopEntry application;
        application.name = QStringLiteral("Player");
        application.iconName = QStringLiteral("player-icon");
        application.exec = QString::fromLatin1(testCase.exec);
        EXPECT_EQ(application.commandFor(file), QStringList { sh } + testCase.arguments);
    }
    // A program that cannot be found gives no command at all, rather than one that fails when
    // started.
    DesktopEntry missing;
    missing.exec = QStringLiteral("no-such-program-anywhere %f");
    EXPECT_FALSE(missing.commandFor(file));
}

TEST_F(DesktopEntryTest, ApplicationsOfATypeAreInstalledVisibleEntriesByName)
{
    entry(userEntry("zebra.desktop"), "Zebra Player", "/bin/true %f");
    entry(userEntry("alpha.desktop"), "Alpha Viewer", "/bin/true %U");
    // Has the same file name as the user's entry above, so the user's one hides it and "Alpha From
    // The System" must not be listed.
    entry(systemEntry("alpha.desktop"), "Alpha From The System", "/bin/true %U");
    entry(systemEntry("system.desktop"), "System Player", "/bin/true");
    // This and the next four entries each have one reason to be left out: hidden, program missing,
    // TryExec missing, another type of file, and not an application.
    entry(userEntry("gone.desktop"), "Hidden One", "/bin/true", "Hidden=true");
    entry(userEntry("missing.desktop"), "Not Installed", "/no/such/program %f");
    entry(userEntry("tryexec.desktop"), "Try Exec Missing", "/bin/true", "TryExec=no-such-program-anywhere");
    writeFile(userEntry("text.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\nMimeType=text/plain;\n");
    writeFile(userEntry("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\nMimeType=video/mp4;\n");

    // The machine's own players may be listed too; only this test's entries are looked at.
    const QStringList ours { "Alpha Viewer", "Alpha From The System", "System Player", "Zebra Player", "Hidden One", "Not Installed",
        "Try Exec Missing", "Editor", "Link" };
    auto namesOf = [&](const QList<DesktopEntry>& applications) {
        QStringList names;
        for (const DesktopEntry& application : applications)
            if (ours.contains(application.name))
                names << application.name;
        return names;
    };
    // Sorted by name, not by folder: the system's entry stands between the two from the user.
    EXPECT_EQ(namesOf(DesktopEntry::applicationsFor(QStringLiteral("video/mp4"))), (QStringList { "Alpha Viewer", "System Player", "Zebra Player" }));
    // The file is empty, so its type has to come from the .mkv ending. The entries name
    // video/x-matroska as well as video/mp4, hence the same list.
    const QString clip = writeFile(root() + QStringLiteral("/clip.mkv"), "");
    EXPECT_EQ(namesOf(DesktopEntry::applicationsForFile(clip)), (QStringList { "Alpha Viewer", "System Player", "Zebra Player" }))
        << "by the file's type";
}

TEST_F(DesktopEntryTest, OpeningStartsTheProgramWithoutAShell)
{
    const QString record = root() + QStringLiteral("/received.txt");
    // The script writes its arguments to a temporary file, one on each line, and then renames it.
    // The record therefore appears only once it is complete, and the wait below can go by its
    // existence alone.
    const QString program = writeFile(root() + QStringLiteral("/player.sh"),
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toUtf8() + ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n",
        true);
    const QString file = writeFile(root() + QStringLiteral("/clip $(touch pwned).mp4"), "");
    const std::optional<DesktopEntry> application = DesktopEntry::read(entry(userEntry("player.desktop"), "Player", program + " --play %f"));
    ASSERT_TRUE(application);
    ASSERT_TRUE(application->open(file));

    QDeadlineTimer deadline(10'000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile received(record);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // A name split at its space would fill more lines, and a shell would have replaced $(touch
    // pwned) with the output of that command.
    EXPECT_EQ(received.readAll(), ("--play\n" + file + "\n").toUtf8());
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/pwned")));
}
