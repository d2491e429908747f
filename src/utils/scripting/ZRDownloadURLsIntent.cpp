#include "utils/scripting/ZRDownloadURLsIntent.h"

#include <QStringList>

namespace {
// Links may carry a password; the log never does.
QString loggable(const QUrl& url) { return url.toString(QUrl::RemovePassword); }

QString describedOptions(ZRPostprocessing postprocessing, const std::optional<QUrl>& destination)
{
    return QStringLiteral(", postprocessing: %1, destination: %2")
        .arg(postprocessing)
        .arg(destination ? destination->toLocalFile() : QStringLiteral("none"));
}
} // namespace

QString ZRDownloadURLsIntent::description() const
{
    QStringList listed;
    for (const QUrl& url : urls.value_or(QList<QUrl>()))
        listed.append(loggable(url));
    return QStringLiteral("ZRDownloadURLsIntent(urls: [") + listed.join(QStringLiteral(", ")) + QLatin1Char(']')
        + describedOptions(postprocessing, destination) + QLatin1Char(')');
}

QString ZRDownloadURLsInTextIntent::description() const
{
    // The text itself may hold anything; its length is enough to follow the log.
    const QString described = text ? QStringLiteral("%1 characters").arg(text->size()) : QStringLiteral("none");
    return QStringLiteral("ZRDownloadURLsInTextIntent(text: ") + described + describedOptions(postprocessing, destination)
        + QLatin1Char(')');
}
