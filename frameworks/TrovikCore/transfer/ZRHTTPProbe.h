#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// What a server says about a link before anything is downloaded: HEAD, falling back
// to a one-byte ranged GET for servers that refuse HEAD.
struct ZRHTTPProbeResult {
    bool ok = false;
    int httpStatus = 0;
    QUrl finalUrl;         // after redirects
    QString contentType;   // lower-case, without parameters
    qint64 contentLength = -1;
    bool acceptsRanges = false;
    QString suggestedFileName; // from Content-Disposition
    QString errorMessage;
};

namespace ZRHTTPProbe {
// A server that sends nothing for this long fails the probe.
constexpr int defaultTimeoutMs = 30000;
// Calls `completion` once on the GUI thread; `context` going away cancels it.
void probe(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
           std::function<void(const ZRHTTPProbeResult&)> completion, int timeoutMs = defaultTimeoutMs);
}
