#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

// What a partial file holds, kept beside it in "<partial>.state" so that an interrupted
// transfer (single or over several connections) continues where it stopped.
struct ZRHTTPTransferState {
    using Span = QPair<qint64, qint64>; // [first, end), end -1: up to the unknown end

    QUrl url;
    qint64 total = -1;
    QByteArray validator; // sent as If-Range
    QList<Span> completed; // sorted, disjoint, merged

    static QString pathFor(const QString& partialFilePath);
    static std::optional<ZRHTTPTransferState> load(const QString& partialFilePath);
    bool save(const QString& partialFilePath) const;
    static void remove(const QString& partialFilePath);

    void markCompleted(qint64 first, qint64 end);
    qint64 completedBytes() const;
    // The spans still to fetch; with an unknown total, everything after the first completed span.
    QList<Span> missing() const;
};
