/*
 * Checks how an installed desktop program is found, through .desktop entries and PATH. The fixture
 * points PATH and XDG_DATA_DIRS into the test's root, and the tests write entries and small
 * scripts there before asking ZRDesktopApplication or the two integrations. The environment
 * belongs to the whole process, so TearDown has to put back what SetUp changed.
 */
#include "TestEnvironment.h"
#include "TrovikCore/postprocessing/SorvantaIntegration.h"
#include "TrovikCore/postprocessing/ZRDesktopApplication.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
QString root() { return TestEnvironment::current().root(); }

// Creates missing parent folders and replaces an existing file. Without the executable flag the
// file gets no execute permission from here, which one of the cases relies on.
void write(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The user's applications folder, a system one and a folder on PATH, all in the test's root.
class DesktopApplications : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        // The test's folder is put in front and the inherited PATH kept, so programs of the system
        // can still be found.
        qputenv("PATH", (bin() + QStringLiteral(":") + QString::fromLocal8Bit(m_savedPath)).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (root() + QStringLiteral("/system")).toLocal8Bit());
        QDir().mkpath(bin());
        // Lies in opt, which is not on the PATH set here, so a lookup reaches it through an
        // entry's absolute path and not by name.
        write(program(), "#!/bin/sh\n", true);
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
    }
    static QString bin() { return root() + QStringLiteral("/bin"); }
    static QString program() { return root() + QStringLiteral("/opt/vantile-app"); }
    static QString userEntry(const QString& name) { return TestEnvironment::current().dataHome() + QStringLiteral("/applications/") + name + QStringLiteral(".desktop"); }
    static QString systemEntry(const QString& name) { return root() + QStringLiteral("/system/applications/") + name + QStringLiteral(".desktop"); }

private:
    QByteArray m_savedPath;
    QByteArray m_savedDataDirs;
};
} // namespace

TEST_F(DesktopApplications, AnEntryCountsOnlyWhenItStartsAnExecutableProgram)
{
    struct Case {
        const char* name;
        QByteArray entry;
        bool found;
    };
    const QByteArray exec = "Exec=\"" + program().toUtf8() + "\" %U\n";
    const Case cases[] = {
        { "absolute Exec with a field code", "[Desktop Entry]\nType=Application\nName=Vantile\n" + exec, true },
        { "Exec by name on PATH", "[Desktop Entry]\nType=Application\nExec=on-path --flag\n", true },
        { "hidden", "[Desktop Entry]\nType=Application\nHidden=true\n" + exec, false },
        { "not an application", "[Desktop Entry]\nType=Link\n" + exec, false },
        { "TryExec of a missing program", "[Desktop Entry]\nType=Application\nTryExec=/nowhere/vantile\n" + exec, false },
        { "Exec of a missing program", "[Desktop Entry]\nType=Application\nExec=/nowhere/vantile\n", false },
        { "Exec of a file that is not executable", "[Desktop Entry]\nType=Application\nExec=" + userEntry("x").toUtf8() + "\n", false },
        { "Exec only in another group", "[Desktop Entry]\nType=Application\n[Desktop Action New]\n" + exec, false },
    };
    write(bin() + QStringLiteral("/on-path"), "#!/bin/sh\n", true);
    // An existing file without execute permission, used as the Exec target of one case: being
    // there is not enough to count.
    write(userEntry(QStringLiteral("x")), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same entry is overwritten for each case, so a result remembered from an earlier read
        // would show up as a failure.
        write(userEntry(QStringLiteral("fixture")), c.entry);
        EXPECT_EQ(ZRDesktopApplication::executableOfEntry(userEntry(QStringLiteral("fixture"))).has_value(), c.found);
    }
}

TEST_F(DesktopApplications, TheUsersEntryComesFirstThenTheSystemsThenPath)
{
    // Nothing has been written yet. The checks after this build on each other, each adding one
    // file to those before, so their order matters.
    EXPECT_FALSE(ZRDesktopApplication::locate(QStringLiteral("vantile"), QStringLiteral("vantile")));
    EXPECT_FALSE(SorvantaIntegration::shared().isInstalled());
    EXPECT_FALSE(ZRVantileIntegration::shared().isAvailable());

    write(bin() + QStringLiteral("/sorvanta"), "#!/bin/sh\n", true);
    EXPECT_TRUE(SorvantaIntegration::shared().isInstalled()) << "on PATH without an entry";

    write(systemEntry(QStringLiteral("vantile")), "[Desktop Entry]\nType=Application\nExec=" + program().toUtf8() + "\n");
    EXPECT_EQ(ZRDesktopApplication::locate(QStringLiteral("vantile"), QStringLiteral("vantile")), program());
    // The shared integration said "not available" a moment ago and must now see the new entry, so
    // the answer can't be kept from the first call.
    EXPECT_EQ(ZRVantileIntegration::shared().applicationPath(), program());

    // The user's own entry hides the system's, as it does on the desktop.
    write(userEntry(QStringLiteral("vantile")), "[Desktop Entry]\nType=Application\nHidden=true\nExec=" + program().toUtf8() + "\n");
    // The system's valid entry is still in place: a hidden user entry ends the search and does not
    // fall through to it.
    EXPECT_FALSE(ZRVantileIntegration::shared().isAvailable());
}
