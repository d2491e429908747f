#include "ZRApplicationPreferences.h"

#include <QCoreApplication>
#include <QLocale>

bool ZRApplicationPreferences::showIconInDock(const ZRPreferences& store) { return showIconInDockPreference.get(store); }

void ZRApplicationPreferences::setShowIconInDock(bool show, ZRPreferences& store) { showIconInDockPreference.set(show, store); }

bool ZRApplicationPreferences::putComputerToSleepWhenDone(const ZRPreferences& store) { return putComputerToSleep.get(store); }

void ZRApplicationPreferences::setPutComputerToSleepWhenDone(bool sleep, ZRPreferences& store)
{
    putComputerToSleep.set(sleep, store);
}

SoundName ZRApplicationPreferences::successfulSound(const ZRPreferences& store) { return SoundName::successfulSound(store); }

void ZRApplicationPreferences::setSuccessfulSound(const SoundName& sound, ZRPreferences& store)
{
    SoundName::setSuccessfulSound(sound, store);
}

SoundName ZRApplicationPreferences::failureSound(const ZRPreferences& store) { return SoundName::failureSound(store); }

void ZRApplicationPreferences::setFailureSound(const SoundName& sound, ZRPreferences& store)
{
    SoundName::setFailureSound(sound, store);
}

bool ZRApplicationPreferences::showSolidarityWithUkraine(const ZRPreferences& store)
{
    return showSolidarityWithUkrainePreference.get(store).value_or(isRussian(QLocale()));
}

void ZRApplicationPreferences::setShowSolidarityWithUkraine(bool show, ZRPreferences& store)
{
    showSolidarityWithUkrainePreference.set(show, store);
}

bool ZRApplicationPreferences::isRussian(const QLocale& locale)
{
    return locale.language() == QLocale::Russian || locale.territory() == QLocale::Russia;
}

QString ZRApplicationPreferences::warningKey(const QString& name, int version)
{
    const QString versionPart = version == 1 ? QString() : QStringLiteral("_") + QString::number(version);
    return QStringLiteral("ZRDidShow") + name + versionPart + QStringLiteral("Warning");
}

bool ZRApplicationPreferences::didShowWarning(const QString& name, int version, const ZRPreferences& store)
{
    const QString debugArgument = QStringLiteral("--debug-") + name.toLower() + QStringLiteral("-warning");
    if (QCoreApplication::arguments().contains(debugArgument))
        return false;
    return store.boolean(warningKey(name, version), false);
}

void ZRApplicationPreferences::setDidShowWarning(const QString& name, int version, ZRPreferences& store)
{
    store.setBoolean(warningKey(name, version), true);
}
