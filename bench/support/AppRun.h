#pragma once

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <vector>

// Running a built program as a user would, from process start to exit: the application in a home of
// its own with automatic start and quit, or a peer tool. Header-only so each benchmark links nothing more.
namespace AppRun {

constexpr int kProcessTimeoutMs = 300000;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 contextSwitches = 0;
    bool ok = false;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Children {
    double cpu = 0;
    qint64 switches = 0;
    static Children now()
    {
        rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return { seconds(usage.ru_utime) + seconds(usage.ru_stime), qint64(usage.ru_nvcsw + usage.ru_nivcsw) };
    }
};

// Starts the program with `clock` running from just before; false when it did not start.
inline bool startTimed(QProcess& process, const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    QElapsedTimer& clock)
{
    process.setProcessEnvironment(environment);
    clock.start();
    process.start(program, arguments);
    return process.waitForStarted(10000);
}

// The program's standard error goes to `errorFile` when one is given (the application's log, for a profile).
inline Run runProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    const QString& errorFile = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    const Children before = Children::now();
    QElapsedTimer clock;
    Run run;
    if (!startTimed(process, program, arguments, environment, clock))
        return run;
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    const Children after = Children::now();
    run.cpuSeconds = after.cpu - before.cpu;
    run.contextSwitches = after.switches - before.switches;
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// TROVIK_BENCH_BINARY runs another build of the application (an earlier one, to compare).
inline QString trovikBinary() { return qEnvironmentVariable("TROVIK_BENCH_BINARY", QStringLiteral(TROVIK_BINARY)); }

inline int filesIn(const QString& folder) { return int(QDir(folder).entryList(QDir::Files).size()); }

// A home of its own per run: settings, data, runtime folder and the download folder.
class IsolatedHome {
public:
    explicit IsolatedHome(const std::function<void(ZRPreferences&)>& configure)
    {
        for (const char* sub : { "config/trovik", "data/trovik", "cache", "runtime", "downloads" })
            QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ZRPreferences store(path("config/trovik/trovik.conf"));
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloads()), store);
        ZREnginePreferences::automaticallyStartsDownloads.set(true, store);
        ZREnginePreferences::quitWhenDone.set(true, store);
        ZREnginePreferences::runInAutomatedMode.set(true, store);
        ZREnginePreferences::playsSoundWhenDone.set(false, store);
        ZREnginePreferences::postsNotificationWhenDone.set(false, store);
        configure(store);
        store.synchronize();
    }

    QString path(const char* sub) const { return m_root.filePath(QString::fromLatin1(sub)); }
    QString downloads() const { return path("downloads"); }
    QString queueFile() const { return path("data/trovik/queue.json"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A bus of the machine's own would join this run to another running instance.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        return environment;
    }

private:
    QTemporaryDir m_root;
};

inline Run runTrovik(const IsolatedHome& home, const QStringList& arguments, int expectedFiles, const QString& logFile = {})
{
    Run run = runProcess(trovikBinary(), arguments, home.environment(), logFile);
    run.ok = run.ok && filesIn(home.downloads()) == expectedFiles;
    return run;
}

inline QString statusOf(bool met, bool ran) { return !ran ? QStringLiteral("FAILED") : met ? QStringLiteral("MET") : QStringLiteral("MISSED"); }

} // namespace AppRun
