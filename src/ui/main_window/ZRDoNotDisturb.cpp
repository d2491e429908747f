/*
 * Decides whether sounds are to be silent by asking the desktop, then the stored flag, then the
 * daily time window; the first yes wins. The desktop query is a replaceable function shared by the
 * whole process.
 */
#include "ZRDoNotDisturb.h"

#include "ZRApplicationPreferences.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
ZRDoNotDisturb::DesktopSetting& desktopSetting()
{
    static ZRDoNotDisturb::DesktopSetting setting = &ZRDoNotDisturb::gnomeBannersHidden;
    return setting;
}
} // namespace

bool ZRDoNotDisturb::isEnabled(const ZRPreferences& store, const QTime& now, const DesktopSetting& desktop)
{
    // A desktop that answers no, or has no answer, does not settle it: the preferences can still
    // silence sounds.
    if (desktop && desktop().value_or(false))
        return true;
    if (ZRApplicationPreferences::doNotDisturb.get(store))
        return true;
    const qint64 minutes = now.hour() * 60 + now.minute();
    const qint64 start = ZRApplicationPreferences::dndStart.get(store);
    const qint64 end = ZRApplicationPreferences::dndEnd.get(store);
    // A window such as 22:00 to 07:00 runs across midnight.
    if (start > end)
        return minutes >= start || minutes <= end;
    // Both ends count. With 1320 to 420, the branch above silences 23:00 (1380) but not noon
    // (720).
    return start <= minutes && minutes <= end;
}

bool ZRDoNotDisturb::isEnabled()
{
    return isEnabled(ZRPreferences::shared(), QTime::currentTime(), desktopSetting());
}

std::optional<bool> ZRDoNotDisturb::gnomeBannersHidden()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(gsettings, { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners") });
    // Blocks the caller for up to a second; a timeout or failure counts as no answer.
    if (!process.waitForFinished(1000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        return std::nullopt;
    }
    const QByteArray answer = process.readAllStandardOutput().trimmed();
    // The key says whether banners show, so the answer is turned round.
    if (answer == "false")
        return true;
    if (answer == "true")
        return false;
    return std::nullopt;
}

void ZRDoNotDisturb::setDesktopSetting(DesktopSetting setting)
{
    desktopSetting() = std::move(setting);
}
