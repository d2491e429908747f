/*
 * Turns a string into a URL, or into nothing when strict parsing fails.
 */
#include "ui/util/ZRURLString.h"

std::optional<QUrl> urlFromString(const QString& string)
{
    if (string.isEmpty())
        return std::nullopt;
    const QUrl url(string, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}
