/*
 * Detects an unclean end by writing a marker file with the process ID at launch and removing it at
 * a clean exit. recordLaunch has to come first: it judges the marker left by the previous run,
 * stores the verdict and the streak in the preferences, then writes its own. The getters only read
 * those preferences.
 */
#include "PlomtideUI/PTCrashCounter.h"

#include "PlomtideUI/PTPreferences.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <signal.h>

PTCrashCounter& PTCrashCounter::shared()
{
    static PTCrashCounter instance(defaultMarkerPath(), ZRPreferences::shared());
    return instance;
}

QString PTCrashCounter::defaultMarkerPath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/running"); }

PTCrashCounter::PTCrashCounter(QString markerPath, ZRPreferences& store)
    : m_markerPath(std::move(markerPath))
    , m_store(store)
{
}

bool PTCrashCounter::recordLaunch()
{
    // A second pass would find this run's own marker and count it as a crash.
    if (m_recorded)
        return true;
    if (markerBelongsToAnotherRunningProcess())
        return false;
    m_recorded = true;

    const bool crashed = QFile::exists(m_markerPath);
    // With 2 stored, a leftover marker gives 3; no marker resets the streak to 0.
    const qint64 crashes = crashed ? PTPreferences::numberOfConsecutiveCrashes.get(m_store) + 1 : 0;
    m_store.perform([&] {
        PTPreferences::lastLaunchDidCrash.set(crashed, m_store);
        PTPreferences::numberOfConsecutiveCrashes.set(crashes, m_store);
    });
    if (crashed)
        ZRLog(QStringLiteral("The previous launch did not end cleanly (%1 in a row).").arg(crashes));
    // A failure here is only logged; the launch still counts as recorded.
    if (!writeMarker())
        ZRLog(QStringLiteral("Could not write the launch marker ") + m_markerPath);
    return true;
}

void PTCrashCounter::recordCleanExit()
{
    // Without a recorded launch the marker may belong to another running instance, so it stays.
    if (!m_recorded)
        return;
    QFile::remove(m_markerPath);
    m_recorded = false;
}

bool PTCrashCounter::lastLaunchDidCrash() const { return PTPreferences::lastLaunchDidCrash.get(m_store); }

int PTCrashCounter::numberOfConsecutiveCrashes() const
{
    return static_cast<int>(PTPreferences::numberOfConsecutiveCrashes.get(m_store));
}

bool PTCrashCounter::markerBelongsToAnotherRunningProcess() const
{
    QFile marker(m_markerPath);
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = marker.read(32).trimmed().toLongLong(&ok);
    // Unreadable content names no running process, so the marker is treated as left over from a
    // crash.
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 delivers nothing; it only tests whether the process exists and may be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

bool PTCrashCounter::writeMarker() const
{
    // QSaveFile replaces the target on commit, so a half-written ID never appears under the
    // marker's name.
    QSaveFile marker(m_markerPath);
    if (!marker.open(QIODevice::WriteOnly))
        return false;
    marker.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    return marker.commit();
}
