#pragma once

#include "SoundName.h"
#include "ZRCore/ZRPreference.h"
#include "ZRCore/ZRPreferences.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class QLocale;

// The application's own settings in the preferences store, beside the engine's typed ones.
// One definition per key; every other class reads and writes the keys through here.
class ZRApplicationPreferences {
public:
    static inline const ZRPreference<bool> showIconInDockPreference { "ZRShowIconInDock", true };
    static inline const ZRPreference<bool> showTrovikInMenuBar { "ZRShowTrovikInMenuBar", true };
    static inline const ZRPreference<bool> disableThumbnails { "ZRDisableThumbnails", false };
    static inline const ZRPreference<bool> disableGrid { "ZRDisableGrid", false };
    static inline const ZRPreference<qint64> queueSorting { "ZRQueueSorting", 0 };
    static inline const ZRPreference<qint64> queueSortingDirection { "ZRQueueSortingDirection", 0 };
    static inline const ZRPreference<bool> putComputerToSleep { "ZRPutComputerToSleep", false };
    static inline const ZRPreference<bool> didInformAboutAdlock { "ZRDidInformAboutAdlock", false };
    static inline const ZRPreference<bool> didPerformSandboxMigration { "ZRDidPerformSandboxMigration", false };
    static inline const ZRPreference<bool> didShowSupportButtonHelpPopover { "ZRDidShowSupportButtonHelpPopover", false };
    static inline const ZRPreference<bool> didShowSupportedSitesHelp { "ZRDidShowSupportedSitesHelp", false };
    static inline const ZRPreference<bool> didWarnAboutNoVantilePresets { "ZRDidWarnAboutNoVantilePresets", false };
    static inline const ZRPreference<bool> dontShowUGEWarning { "HVDontShowUGEWarning", false };
    static inline const ZRPreference<bool> suppressPlaylistPromptInUserGuidedExtraction { "ZRSuppressPlaylistPromptInUserGuidedExtraction", false };
    static inline const ZRPreference<bool> automaticPlaylistInUserGuidedExtraction { "ZRAutomaticPlaylistInUserGuidedExtraction", false };
    static inline const ZRPreference<std::optional<QString>> debuggerLastSource { "ZRDownloaderDebuggerWindowController.lastSource", std::nullopt };
    static inline const ZRPreference<std::optional<QString>> debuggerLastURL { "ZRDownloaderDebuggerWindowController.lastURL", std::nullopt };
    static inline const ZRPreference<bool> trovik4FirstLaunch { "ZRTrovik4FirstLaunch", false };
    static inline const ZRPreference<bool> guidedExtractionFirstRun { "ZRGuidedExtractionFirstRun_T3_b2", false };
    // Alert sounds stay silent while set, and daily from "dndStart" to "dndEnd" (minutes after midnight).
    static inline const ZRPreference<bool> doNotDisturb { "doNotDisturb", false };
    static inline const ZRPreference<qint64> dndStart { "dndStart", 0 };
    static inline const ZRPreference<qint64> dndEnd { "dndEnd", 0 };
    // Absent until the user chooses; read through showSolidarityWithUkraine(), which supplies the default.
    static inline const ZRPreference<std::optional<bool>> showSolidarityWithUkrainePreference { "ZRShowSolidarityWithUkraine", std::nullopt };

    // Posted on the default centre, no object, right after the Appearance pane wrote the key.
    static inline const QString queueOrderingDidChangeNotification = QStringLiteral("ZRQueueOrderingDidChange");
    static inline const QString thumbnailsDisabledDidChangeNotification = QStringLiteral("ZRThumbnailsDisabledDidChange");
    static inline const QString gridDisabledDidChangeNotification = QStringLiteral("ZRGridDisabledDidChange");

    static bool showIconInDock(const ZRPreferences& store = ZRPreferences::shared());
    static void setShowIconInDock(bool show, ZRPreferences& store = ZRPreferences::shared());
    static bool putComputerToSleepWhenDone(const ZRPreferences& store = ZRPreferences::shared());
    static void setPutComputerToSleepWhenDone(bool sleep, ZRPreferences& store = ZRPreferences::shared());
    static SoundName successfulSound(const ZRPreferences& store = ZRPreferences::shared());
    static void setSuccessfulSound(const SoundName& sound, ZRPreferences& store = ZRPreferences::shared());
    static SoundName failureSound(const ZRPreferences& store = ZRPreferences::shared());
    static void setFailureSound(const SoundName& sound, ZRPreferences& store = ZRPreferences::shared());

    // Defaults to true for a Russian locale.
    static bool showSolidarityWithUkraine(const ZRPreferences& store = ZRPreferences::shared());
    static void setShowSolidarityWithUkraine(bool show, ZRPreferences& store = ZRPreferences::shared());
    static bool isRussian(const QLocale& locale);
    // The same test on a locale name ("en_RU.UTF-8", "ru-UA"): names Qt has no locale for keep their region.
    static bool isRussian(const QString& localeName);
    // The default locale the application set, else the user's locale as the environment names it
    // (LC_ALL, LC_MESSAGES, LANG), else the system's.
    static QString currentLocaleName();

    // The shown flag of one site warning; "--debug-<name>-warning" on the command line shows it again.
    static QString warningKey(const QString& name, int version);
    static bool didShowWarning(const QString& name, int version, const ZRPreferences& store = ZRPreferences::shared());
    static void setDidShowWarning(const QString& name, int version, ZRPreferences& store = ZRPreferences::shared());

    // The fenced settings summary that support reports carry. Never holds the proxy password.
    static QString shortenedLogString(const ZRPreferences& store = ZRPreferences::shared());
    // The engine's settings and the application's, for diagnostics.
    static QVariantMap dictionaryRepresentation(const ZRPreferences& store = ZRPreferences::shared());
    // Makes the store's own dictionaryRepresentation() answer with the one above.
    static void installDictionaryRepresentation(ZRPreferences& store = ZRPreferences::shared());
};
