#pragma once

#include "TrovikCore/media/ZRSubtitleQuality.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

struct ZRResourceFetchResult;

class QNetworkAccessManager;

// Saves subtitle tracks beside a media file ("Clip.en.srt"), converted to SRT unless the
// original format is to be kept. Reports once, after the last track.
class ZRSubtitleSaver : public QObject {
    Q_OBJECT
public:
    struct Result {
        QStringList savedFiles;
        QStringList errors;   // one text per track that could not be saved
        int unrecognised = 0; // of those, tracks whose content is in no format known
    };

    explicit ZRSubtitleSaver(QNetworkAccessManager* network, QObject* parent = nullptr);
    // Names reserved for tracks not saved yet are given back.
    ~ZRSubtitleSaver() override;

    // Beside `mediaPath`, named after it; each track gets a name of its own (" (2)" …).
    void saveBeside(const QList<ZRSubtitleQuality>& tracks, const QString& mediaPath, const QByteArray& referer, bool keepOriginalFormat);
    // One track to exactly `filePath`; the extension there decides on conversion to SRT.
    void saveTo(const ZRSubtitleQuality& track, const QString& filePath, const QByteArray& referer);
    // One track to `filePath`, or the next free name beside it when that is taken.
    void saveAsNew(const ZRSubtitleQuality& track, const QString& filePath, const QByteArray& referer);

    // A track whose file comes in pieces (a streaming playlist of segments) is fetched by the
    // loader that accepts it, which hands back the whole track as one body. Registering the
    // same loader again changes nothing.
    using Loader = void (*)(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
        std::function<void(const ZRResourceFetchResult&)> completion);
    static void registerLoader(bool (*accepts)(const ZRSubtitleQuality&), Loader loader);

Q_SIGNALS:
    void finished(const ZRSubtitleSaver::Result& result);

private:
    struct Job {
        ZRSubtitleQuality track;
        QString targetPath;
        bool reserved = false; // the empty file at `targetPath` is this saver's
    };
    static QString besideName(const QString& mediaPath, const ZRSubtitleQuality& track, bool keepOriginalFormat);
    void addReserved(const ZRSubtitleQuality& track, const QString& folder, const QString& fileName);
    void endJob(const QString& savedPath);
    static bool moveInto(const QString& convertedPath, const Job& job);
    void next();
    void fetched(const Job& job, const QByteArray& body);
    void convert(const Job& job, const QString& originalPath);

    QNetworkAccessManager* m_network;
    QList<Job> m_jobs;
    QByteArray m_referer;
    Result m_result;
};
