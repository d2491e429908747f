/*
 * Converts the date of the last report between QDateTime and stored text, treating unusable values
 * as absent in both directions.
 */
#include "PlomtideUI/PTPreferences.h"

std::optional<QDateTime> PTPreferences::lastReportSentDate()
{
    const std::optional<QString> text = lastReportSentDateText.get();
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void PTPreferences::setLastReportSentDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        lastReportSentDateText.set(std::nullopt);
        return;
    }
    // Conversion to UTC keeps the stored instant independent of the computer's time zone.
    lastReportSentDateText.set(date->toUTC().toString(Qt::ISODateWithMs));
}
