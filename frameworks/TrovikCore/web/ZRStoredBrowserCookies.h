#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <optional>

// The cookies the browser profile keeps on disk (Chromium's "Cookies" database), read without
// starting the browser. The file is only ever opened read-only.
class ZRStoredBrowserCookies {
public:
    struct Contents {
        QList<QNetworkCookie> cookies;
        // Rows left out, for the log.
        int expired = 0;
        int encrypted = 0;
        int partitioned = 0;
        // Why nothing was read: no file, an unknown layout, a locked or damaged database.
        std::optional<QString> problem;
    };

    static Contents read(const QString& path, const QDateTime& now = QDateTime::currentDateTimeUtc());
};
