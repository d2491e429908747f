/*
 * Turns a number of seconds into clock text or into words, and reads ISO 8601 durations back into
 * seconds. Both writers first force the input into a finite range that ends at 1e12, then split
 * the whole seconds into hours, minutes and seconds. The parser works apart from them and answers
 * a bad text with no value, where the writers fall back to zero.
 */
#include "ZRCore/ZRTime.h"

#include "ZRCore/ZRLocalization.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// Bounds absurd inputs so the integer arithmetic below cannot overflow.
constexpr double maximumSeconds = 1e12;

double sanitized(double seconds)
{
    // The sign is lost here, so a caller that shows it must look at the raw value first.
    return std::isfinite(seconds) ? std::min(std::fabs(seconds), maximumSeconds) : 0.0;
}

QString count(qint64 value, const char* one, const char* many)
{
    // Only the plural text has a placeholder for the number. Zero takes the plural: "0 seconds".
    return value == 1 ? Localized(one) : Localized(many).arg(value);
}
} // namespace

QString ZRTime::timeString(double seconds, bool skipHoursWhenZero, bool includeMilliseconds, int millisecondsBase)
{
    // Minus infinity is shown as zero and so gets no sign, while -0.4 gives "-0:00".
    const bool negative = std::isfinite(seconds) && seconds < 0;
    const double duration = sanitized(seconds);
    const qint64 whole = qint64(std::floor(duration));
    // 3723 splits into 3723 / 3600 = 1, 62 % 60 = 2 and 3723 % 60 = 3.
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole / 60) % 60;
    const qint64 rest = whole % 60;

    QString text = negative ? QStringLiteral("-") : QString();
    if (hours > 0 || !skipHoursWhenZero)
        text += QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    else
        text += QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));

    if (includeMilliseconds && millisecondsBase > 1) {
        // Wide enough for the largest fraction, base - 1: base 1000 needs 3 digits, base 60 needs
        // 2.
        const int digits = int(std::ceil(std::log10(double(millisecondsBase))));
        // The small nudge keeps binary rounding (0.456 stored as 0.45599…) from losing a unit.
        const qint64 fraction = qint64(std::floor((duration - double(whole)) * millisecondsBase + 1e-6));
        // The nudge can lift 0.9999999999 to 1000 at base 1000; the cap holds it at 999.
        text += QLatin1Char('.') + QStringLiteral("%1").arg(std::min<qint64>(fraction, millisecondsBase - 1), digits, 10, QLatin1Char('0'));
    }
    return text;
}

QString ZRTime::localizedTimeString(double seconds)
{
    const qint64 whole = qint64(std::floor(std::isfinite(seconds) && seconds > 0 ? std::min(seconds, maximumSeconds) : 0.0));
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole / 60) % 60;
    const qint64 rest = whole % 60;

    const QString hourText = count(hours, "1 hour", "%1 hours");
    const QString minuteText = count(minutes, "1 minute", "%1 minutes");
    const QString secondText = count(rest, "1 second", "%1 seconds");
    // 7384 seconds give "2 hours, 3 minutes", and 3605 just "1 hour".
    if (hours > 0)
        return minutes > 0 ? Localized("%1, %2").arg(hourText, minuteText) : hourText;
    if (minutes > 0)
        return rest > 0 ? Localized("%1, %2").arg(minuteText, secondText) : minuteText;
    return secondText;
}

std::optional<double> ZRTime::parseISO8601Duration(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^P(?:(\\d+(?:\\.\\d+)?)D)?(?:T(?:(\\d+(?:\\.\\d+)?)H)?(?:(\\d+(?:\\.\\d+)?)M)?(?:(\\d+(?:\\.\\d+)?)S)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = pattern.match(trimmed);
    // Every part of the pattern is optional, so a bare "P" and a dangling "T" as in "P1DT" match
    // and are refused here.
    if (!match.hasMatch() || trimmed.size() < 2 || trimmed.endsWith(u'T', Qt::CaseInsensitive))
        return std::nullopt;
    // In the order of the capture groups; an absent group reads as 0. "P1DT2H" gives 86400 + 7200
    // = 93600.
    constexpr double unitSeconds[] = { 86400, 3600, 60, 1 };
    double seconds = 0;
    for (int group = 1; group <= 4; ++group)
        seconds += match.captured(group).toDouble() * unitSeconds[group - 1];
    // Digits past the range of a double read as infinity, which is no duration.
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}
