/*
 * Reads and writes the application's settings through the preference objects and SoundName, and
 * keeps no copy of a value here. Most accessors only pass the call on. The exceptions are the
 * setting that falls back on the user's locale while nothing is stored, and the warning flags,
 * whose keys are built from a name and a version.
 */
#include "ZRApplicationPreferences.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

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
    // A stored choice wins, false included; the locale decides only while nothing is stored.
    return showSolidarityWithUkrainePreference.get(store).value_or(isRussian(currentLocaleName()));
}

void ZRApplicationPreferences::setShowSolidarityWithUkraine(bool show, ZRPreferences& store)
{
    showSolidarityWithUkrainePreference.set(show, store);
}

bool ZRApplicationPreferences::isRussian(const QLocale& locale)
{
    return locale.language() == QLocale::Russian || locale.territory() == QLocale::Russia;
}

bool ZRApplicationPreferences::isRussian(const QString& localeName)
{
    // Encoding and modifier go first: "en_RU.UTF-8" becomes "en_RU", then the parts "en" and "RU".
    // The last part is taken as the region, so a script in between, as in "uz-Cyrl-RU", does no
    // harm.
    const QString name = localeName.section(u'.', 0, 0).section(u'@', 0, 0);
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[_-]")));
    if (parts.value(0).compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0)
        return true;
    return parts.size() > 1 && parts.last().compare(QLatin1String("RU"), Qt::CaseInsensitive) == 0;
}

QString ZRApplicationPreferences::currentLocaleName()
{
    // A default locale set by the application wins over the environment.
    if (QLocale() != QLocale::system())
        return QLocale().name();
    // LC_ALL comes first as it overrides the others. The value is returned raw, with its encoding,
    // which isRussian() strips.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty() && value != QLatin1String("C") && value != QLatin1String("POSIX"))
            return value;
    }
    return QLocale().name();
}

QString ZRApplicationPreferences::warningKey(const QString& name, int version)
{
    // Version 1 adds no number: "Foo" gives ZRDidShowFooWarning, and version 2 gives
    // ZRDidShowFoo_2Warning. Each version thus has a flag of its own.
    const QString versionPart = version == 1 ? QString() : QStringLiteral("_") + QString::number(version);
    return QStringLiteral("ZRDidShow") + name + versionPart + QStringLiteral("Warning");
}

bool ZRApplicationPreferences::didShowWarning(const QString& name, int version, const ZRPreferences& store)
{
    // The switch holds for every version of the warning and leaves the stored flag alone.
    const QString debugArgument = QStringLiteral("--debug-") + name.toLower() + QStringLiteral("-warning");
    if (QCoreApplication::arguments().contains(debugArgument))
        return false;
    return store.boolean(warningKey(name, version), false);
}

void ZRApplicationPreferences::setDidShowWarning(const QString& name, int version, ZRPreferences& store)
{
    store.setBoolean(warningKey(name, version), true);
}
