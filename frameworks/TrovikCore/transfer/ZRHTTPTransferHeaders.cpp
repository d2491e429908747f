#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"

#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

namespace ZRHTTPTransferHeaders {

std::optional<ContentRange> parseContentRange(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray spec = text.mid(6).trimmed();
    const int slash = spec.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    ContentRange range;
    const QByteArray totalText = spec.mid(slash + 1).trimmed();
    bool ok = true;
    if (totalText != "*") {
        range.total = totalText.toLongLong(&ok);
        if (!ok || range.total < 0)
            return std::nullopt;
    }
    const QByteArray span = spec.left(slash).trimmed();
    if (span == "*")
        return range.total >= 0 ? std::optional(range) : std::nullopt;
    const int dash = span.indexOf('-');
    if (dash <= 0)
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    range.first = span.left(dash).toLongLong(&firstOk);
    range.last = span.mid(dash + 1).toLongLong(&lastOk);
    if (!firstOk || !lastOk || range.first < 0 || range.last < range.first
        || (range.total >= 0 && range.last >= range.total))
        return std::nullopt;
    return range;
}

namespace {
// Splits "a; b=c; d=\"e;f\"" into parameters, keeping quoted semicolons.
QList<QByteArray> splitParameters(const QByteArray& value)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\' && quoted && i + 1 < value.size()) {
            current += value.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current.trimmed());
    return parts;
}

QByteArray unquoted(const QByteArray& value)
{
    QByteArray text = value.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// RFC 5987: charset'language'percent-encoded.
QString decodeExtendedValue(const QByteArray& value)
{
    const QList<QByteArray> pieces = value.split('\'');
    if (pieces.size() != 3)
        return {};
    const QByteArray bytes = QByteArray::fromPercentEncoding(pieces.at(2));
    const QByteArray charset = pieces.at(0).toLower();
    if (charset == "utf-8")
        return QString::fromUtf8(bytes);
    if (charset == "iso-8859-1")
        return QString::fromLatin1(bytes);
    return {};
}
} // namespace

QString fileNameFromContentDisposition(const QByteArray& value)
{
    QString plain;
    QString extended;
    const QList<QByteArray> parameters = splitParameters(value);
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QByteArray& parameter = parameters.at(i);
        const int equals = parameter.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray name = parameter.left(equals).trimmed().toLower();
        const QByteArray argument = parameter.mid(equals + 1).trimmed();
        if (name == "filename*")
            extended = decodeExtendedValue(unquoted(argument));
        else if (name == "filename")
            plain = QString::fromUtf8(unquoted(argument));
    }
    return extended.isEmpty() ? plain : extended;
}

QString normalizedContentType(const QByteArray& value)
{
    const int semicolon = value.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

QByteArray rangeValidator(const QNetworkReply* reply)
{
    return rangeValidator(reply->rawHeader("ETag"), reply->rawHeader("Last-Modified"));
}

QByteArray rangeValidator(const QByteArray& etag, const QByteArray& lastModified)
{
    const QByteArray strong = etag.trimmed();
    if (!strong.isEmpty() && !strong.startsWith("W/"))
        return strong;
    return lastModified.trimmed();
}

int httpStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

qint64 contentLength(const QNetworkReply* reply)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

qint64 contentLength(const QByteArray& value)
{
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

bool isContentEncoded(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed();
    return !coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0;
}

bool sameOrigin(const QUrl& first, const QUrl& second)
{
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return first.scheme().compare(second.scheme(), Qt::CaseInsensitive) == 0
        && first.host().compare(second.host(), Qt::CaseInsensitive) == 0 && port(first) == port(second);
}

bool carriesCredentials(const QByteArray& headerName)
{
    return headerName.compare("Authorization", Qt::CaseInsensitive) == 0 || headerName.compare("Cookie", Qt::CaseInsensitive) == 0;
}

} // namespace ZRHTTPTransferHeaders
