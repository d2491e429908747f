#include "TrovikCore/transfer/ZRProgressText.h"

#include "ZRCore/ZRLocalization.h"

#include <QLocale>
#include <cmath>

namespace ZRProgressText {

QString byteCountText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString durationText(qint64 seconds)
{
    if (seconds < 60)
        return seconds == 1 ? Localized("1 second") : Localized("%1 seconds").arg(seconds);
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2").arg((seconds / 60) % 60, hours > 0 ? 2 : 1, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

QString transferText(qint64 received, qint64 total, double bytesPerSecond)
{
    QString text = total >= 0 ? Localized("%1 of %2").arg(byteCountText(received), byteCountText(total)) : byteCountText(received);
    if (bytesPerSecond > 0 && std::isfinite(bytesPerSecond)) {
        text += QStringLiteral(" (%1/s)").arg(byteCountText(qint64(bytesPerSecond)));
        if (total > received) {
            const qint64 remaining = qint64(std::ceil(double(total - received) / bytesPerSecond));
            text += QStringLiteral(" – ") + Localized("%1 remaining").arg(durationText(remaining));
        }
    }
    return text;
}

} // namespace ZRProgressText
