#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QObject;
struct ZRResourceFetchResult;

// The subtitles of a DASH text representation that comes in segments: plain WebVTT or TTML
// files, or fragmented MP4 whose samples are WebVTT cues ("wvtt") or TTML documents ("stpp").
// They are joined into one WebVTT track on the presentation's clock.
class ZRDASHSubtitleTrack {
public:
    struct Segment {
        QByteArray initialization;  // the MP4 initialisation section; empty for plain text
        QByteArray data;
        double periodStart = 0;     // seconds from the presentation's start
        double start = 0;           // where the manifest places the segment, same clock
    };
    static QByteArray join(const QList<Segment>& segments);

    // The link a track of `representationID` is saved from: the manifest's, naming it.
    static QUrl trackURL(const QUrl& manifestURL, const QString& representationID);
    // Reads the manifest again, fetches the representation's segments of every period (or the
    // closest text representation of a period without it) and joins them.
    static void load(QNetworkAccessManager* network, const QUrl& trackURL, const QByteArray& referer, const QObject* context,
        std::function<void(const ZRResourceFetchResult&)> completion);
    // Tracks made by trackURL() are then saved through load().
    static void registerWithSubtitleSaver();
};
