#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/transfer/ZRHTTPTransfer.h"

#include <QElapsedTimer>
#include <QPointer>

// Downloads one file straight from its link: into "<target>.part" beside the target, renamed
// to the target once complete. Pausing, stopping, failing and quitting keep the partial file,
// so the next start continues where it ended.
class HTTPDirectDownloader : public ZRDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("HTTPDirectDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    // A link whose path ends in a media or image extension.
    static bool isDirectMediaURL(const QUrl& url);
    static bool isDirectMediaContentType(const QString& contentType);

    HTTPDirectDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~HTTPDirectDownloader() override;

    QString downloaderClassName() const override { return className; }
    double currentSpeed() const override;
    QString fileNamePathExtension() const override;

    // What a probe of the link found out; used for the title and the file's extension.
    void setServerHints(const QString& suggestedFileName, const QString& contentType);
    void applyServerHints(const ZRServerHints& hints) override
    {
        if (!hints.suggestedFileName.isEmpty() || !hints.contentType.isEmpty())
            setServerHints(hints.suggestedFileName, hints.contentType);
    }

    void discardPartialData() override;

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void beginTransfer() override;
    void suspendTransfer() override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;
    QString displayTitle() const override;

private:
    void transferProgressed(qint64 received, qint64 total);
    void transferFinished(const ZRHTTPTransfer::Result& result);
    std::optional<ZRError> moveIntoPlace();
    void reportProgress(qint64 received, qint64 total);

    QPointer<ZRHTTPTransfer> m_transfer;
    // The file's own name, from the server's suggestion or the link.
    QString nameFromLink() const;
    void nameAfterLinkUnlessTitled();

    QString m_suggestedFileName;
    QString m_contentType;
    QElapsedTimer m_sinceLastReport;
};
