#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

struct ZRDownloaderMetadata;
class QNetworkReply;

// Preview images of downloads by their address: fetched once, kept for the rows that show
// them again. Loads of one address are shared.
class ZRPreviewImageCache : public QObject {
    Q_OBJECT
public:
    static ZRPreviewImageCache& shared();

    // Larger answers are not images we show.
    static constexpr qint64 maximumImageBytes = 16 * 1024 * 1024;

    QImage image(const ZRDownloaderMetadata& metadata) const;
    void load(const ZRDownloaderMetadata& metadata, QObject* context, std::function<void(const QImage&)> completion);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QImage&)> completion;
    };
    void finish(const QUrl& url, QNetworkReply* reply);
    void deliver(const QUrl& url, const QImage& image);

    QCache<QUrl, QImage> m_images { 200 };
    QHash<QUrl, QList<Waiter>> m_waiters;
};
