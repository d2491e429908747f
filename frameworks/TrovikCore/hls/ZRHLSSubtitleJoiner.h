#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

class QNetworkAccessManager;
class QObject;
class QUrl;
struct ZRResourceFetchResult;

// Makes one WebVTT file of an HLS subtitle playlist: its segments are fetched in order and
// their cues joined, each moved by its segment's X-TIMESTAMP-MAP so the times follow the
// stream from its first segment; a cue repeated at a segment boundary is kept once.
class ZRHLSSubtitleJoiner {
public:
    static QByteArray join(const QList<QByteArray>& segments);
    // Fetches the playlist at `url` and its segments; `completion` gets the joined track.
    static void load(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
        std::function<void(const ZRResourceFetchResult&)> completion);
    // Subtitle tracks whose link is an HLS playlist are then saved through load().
    static void registerWithSubtitleSaver();
};
