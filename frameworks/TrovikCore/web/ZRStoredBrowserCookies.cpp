#include "TrovikCore/web/ZRStoredBrowserCookies.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

namespace {
const QStringList requiredColumns {
    QStringLiteral("host_key"),
    QStringLiteral("name"),
    QStringLiteral("value"),
    QStringLiteral("encrypted_value"),
    QStringLiteral("path"),
    QStringLiteral("expires_utc"),
    QStringLiteral("is_secure"),
    QStringLiteral("is_httponly"),
    QStringLiteral("has_expires"),
    QStringLiteral("is_persistent"),
};

QDateTime dateFromChromiumTime(qint64 microseconds)
{
    static const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch.addMSecs(microseconds / 1000);
}

// Chromium's values: -1 unspecified, 0 none, 1 lax, 2 strict.
QNetworkCookie::SameSite sameSiteOf(const QVariant& value)
{
    switch (value.isNull() ? -1 : value.toInt()) {
    case 0:
        return QNetworkCookie::SameSite::None;
    case 1:
        return QNetworkCookie::SameSite::Lax;
    case 2:
        return QNetworkCookie::SameSite::Strict;
    default:
        return QNetworkCookie::SameSite::Default;
    }
}

QString describe(const QSqlError& error) { return error.text().isEmpty() ? QStringLiteral("unknown error") : error.text(); }

// The names of the cookies table's columns; empty when there is no such table.
std::optional<QStringList> columnsOf(QSqlDatabase& database, ZRStoredBrowserCookies::Contents& contents)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA table_info(cookies)"))) {
        contents.problem = describe(query.lastError());
        return std::nullopt;
    }
    QStringList columns;
    while (query.next())
        columns.append(query.value(1).toString());
    return columns;
}

void readRows(QSqlDatabase& database, const QDateTime& now, ZRStoredBrowserCookies::Contents& contents)
{
    const std::optional<QStringList> columns = columnsOf(database, contents);
    if (!columns)
        return;
    QStringList missing;
    for (const QString& column : requiredColumns)
        if (!columns->contains(column))
            missing.append(column);
    if (columns->isEmpty() || !missing.isEmpty()) {
        contents.problem = columns->isEmpty() ? QStringLiteral("it has no cookies table")
                                              : QStringLiteral("its cookies table lacks ") + missing.join(QStringLiteral(", "));
        return;
    }
    const bool hasSameSite = columns->contains(QStringLiteral("samesite"));
    const bool hasPartition = columns->contains(QStringLiteral("top_frame_site_key"));
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM cookies"))) {
        contents.problem = describe(query.lastError());
        return;
    }
    QList<QNetworkCookie> cookies;
    while (query.next()) {
        const QSqlRecord row = query.record();
        const auto field = [&row](const char* name) { return row.value(QString::fromLatin1(name)); };
        // Kept for one top-level site only; the engine's requests have no such site.
        if (hasPartition && !field("top_frame_site_key").toString().isEmpty()) {
            ++contents.partitioned;
            continue;
        }
        const QByteArray value = field("value").toByteArray();
        if (value.isEmpty() && !field("encrypted_value").toByteArray().isEmpty()) {
            ++contents.encrypted;
            continue;
        }
        QNetworkCookie cookie(field("name").toByteArray(), value);
        cookie.setDomain(field("host_key").toString());
        cookie.setPath(field("path").toString());
        cookie.setSecure(field("is_secure").toBool());
        cookie.setHttpOnly(field("is_httponly").toBool());
        if (hasSameSite)
            cookie.setSameSitePolicy(sameSiteOf(field("samesite")));
        if (field("has_expires").toBool() && field("is_persistent").toBool()) {
            const QDateTime expiry = dateFromChromiumTime(field("expires_utc").toLongLong());
            if (expiry <= now) {
                ++contents.expired;
                continue;
            }
            cookie.setExpirationDate(expiry);
        }
        cookies.append(cookie);
    }
    if (query.lastError().isValid()) {
        contents.problem = describe(query.lastError());
        return;
    }
    contents.cookies = cookies;
}
} // namespace

ZRStoredBrowserCookies::Contents ZRStoredBrowserCookies::read(const QString& path, const QDateTime& now)
{
    Contents contents;
    const QFileInfo info(path);
    if (!info.exists()) {
        contents.problem = QStringLiteral("there is no such file");
        return contents;
    }
    // A pipe or a folder would hang or fail the open.
    if (!info.isFile()) {
        contents.problem = QStringLiteral("it is not a file");
        return contents;
    }
    const QString name = QStringLiteral("ZRStoredBrowserCookies-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only, as a URI so SQLite never makes a journal or rolls one back in the browser's folder.
        QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro"));
        database.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=500"));
        if (!database.open())
            contents.problem = describe(database.lastError());
        else
            readRows(database, now, contents);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return contents;
}
