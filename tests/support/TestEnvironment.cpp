/*
 * Creates the folders inside the temporary root and exports their paths as environment variables,
 * which Qt and child processes read later, so construct it before the application object.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {
// Set by the constructor and not owned; current() dereferences it, so an environment must exist
// first.
TestEnvironment* currentEnvironment = nullptr;

QString made(const QString& path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

TestEnvironment::TestEnvironment()
    : m_root(QDir::tempPath() + QStringLiteral("/trovik-test-XXXXXX"))
{
    currentEnvironment = this;
    qputenv("XDG_CONFIG_HOME", made(configHome()).toUtf8());
    qputenv("XDG_DATA_HOME", made(dataHome()).toUtf8());
    qputenv("XDG_CACHE_HOME", made(cacheHome()).toUtf8());
    qputenv("XDG_DOWNLOAD_DIR", made(homeDir() + QStringLiteral("/Downloads")).toUtf8());
    made(runtimeDir());
    // The XDG specification requires the runtime folder to be accessible to its owner only.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    qputenv("HOME", homeDir().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus of the developer's may answer a test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtimeDir() + QStringLiteral("/no-bus")).toUtf8());
}

TestEnvironment& TestEnvironment::current() { return *currentEnvironment; }
