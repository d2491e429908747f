#pragma once

#include <QString>
#include <optional>

// Texts for durations given in seconds.
class ZRTime {
public:
    // "1:02:03", or "2:03" when the hours are zero and may be skipped. Hours go past 24.
    // With milliseconds, the fraction follows a dot in units of 1/millisecondsBase of a
    // second, truncated: base 1000 gives "2:03.456", base 100 "2:03.45", base 10 "2:03.4".
    // A negative duration gets a leading "-"; one that is not a number reads as zero.
    static QString timeString(double seconds, bool skipHoursWhenZero = true, bool includeMilliseconds = false,
        int millisecondsBase = 1000);
    // Words for a remaining time: "2 hours, 5 minutes", "1 minute, 30 seconds", "45 seconds".
    // Only the two largest units are named; a zero smaller unit is left out.
    static QString localizedTimeString(double seconds);
    // ISO 8601 durations ("PT1H2M3.5S", "P1DT2H"); no value for anything else.
    static std::optional<double> parseISO8601Duration(const QString& text);
};
