#pragma once

#include "ZRCore/ZRPreference.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Settings of the interface library, one definition per key.
class PTPreferences {
public:
    // Kept by PTCrashCounter at launch.
    static inline const ZRPreference<bool> lastLaunchDidCrash { "lastLaunchDidCrash", false };
    static inline const ZRPreference<qint64> numberOfConsecutiveCrashes { "numberOfConsecutiveCrashes", 0 };
    // Becomes true the first time dropped or pasted links reach the queue.
    static inline const ZRPreference<bool> dropZoneDidProcessAnyContent { "dropZoneDidProcessAnyContent", false };
    // Personal data: shown in the support form and diagnostics, never written to the log.
    static inline const ZRPreference<std::optional<QString>> lastEmailAddressUsed { "lastEmailAddressUsed", std::nullopt };

    // Stored as ISO 8601 text in UTC; a value that does not parse reads as absent.
    static std::optional<QDateTime> lastReportSentDate();
    static void setLastReportSentDate(const std::optional<QDateTime>& date);

private:
    static inline const ZRPreference<std::optional<QString>> lastReportSentDateText { "lastReportSentDate", std::nullopt };
};
