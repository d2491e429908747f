#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QNetworkReply;
class QUrl;

// Reading the response headers that transfers and probes both rely on.
namespace ZRHTTPTransferHeaders {

struct ContentRange {
    qint64 first = -1; // -1 for "bytes */total"
    qint64 last = -1;
    qint64 total = -1; // -1 for "bytes a-b/*"
};

std::optional<ContentRange> parseContentRange(const QByteArray& value);
// The file name a Content-Disposition header suggests, preferring filename*; empty without one.
QString fileNameFromContentDisposition(const QByteArray& value);
// "Text/HTML; charset=utf-8" -> "text/html".
QString normalizedContentType(const QByteArray& value);
// A validator usable with If-Range: a strong ETag, else Last-Modified; empty without one.
QByteArray rangeValidator(const QNetworkReply* reply);
QByteArray rangeValidator(const QByteArray& etag, const QByteArray& lastModified);
int httpStatus(const QNetworkReply* reply);
// -1 without a Content-Length header.
qint64 contentLength(const QNetworkReply* reply);
qint64 contentLength(const QByteArray& value);
// A Content-Encoding other than none or "identity": the body on the wire is not the resource's bytes.
bool isContentEncoded(const QByteArray& contentEncoding);
// Same scheme, host and port; a port left out is the scheme's own.
bool sameOrigin(const QUrl& first, const QUrl& second);
// Authorization and Cookie: what a caller passes is meant for the address it asked, not for others.
bool carriesCredentials(const QByteArray& headerName);

} // namespace ZRHTTPTransferHeaders
