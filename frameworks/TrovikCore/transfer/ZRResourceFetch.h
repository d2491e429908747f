#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One small resource fetched whole into memory: a page, a playlist, a subtitle track, an
// image. Bodies beyond the limit are refused rather than cut, so no half page is parsed.
struct ZRResourceFetchResult {
    bool ok = false;
    int httpStatus = 0;
    QUrl finalURL;
    QString contentType;   // lower case, without parameters
    QByteArray body;
    QString errorMessage;
};

namespace ZRResourceFetch {
constexpr qint64 defaultLimit = 16 * 1024 * 1024;
// A transfer that moves no byte for this long fails.
constexpr int defaultTimeoutMs = 30000;
// Calls `completion` once on the GUI thread unless `context` goes away first.
void fetch(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
    std::function<void(const ZRResourceFetchResult&)> completion, qint64 limit = defaultLimit,
    int timeoutMs = defaultTimeoutMs);
// Several small resources one after the other (the segments of a subtitle track): `completion`
// gets every body in order, or the first failure; more than `totalLimit` bytes in all is one.
void fetchInOrder(QNetworkAccessManager* network, const QList<QUrl>& urls, const QByteArray& referer, const QObject* context,
    std::function<void(const QList<QByteArray>& bodies, const std::optional<ZRResourceFetchResult>& failure)> completion,
    qint64 limit, qint64 totalLimit);
}
