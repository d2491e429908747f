#pragma once

#include "TrovikCore/page/ZRPageDownloader.h"

#include <QPointer>

class CustomIntegrationRegistry;
class CustomIntegrationRunner;

// A link that one of the user's integrations takes: preparing runs the integration on the
// page, and the links it finds are downloaded like the media of a page (the first one here,
// the others as further downloads of a playlist).
class CustomIntegrationDownloader : public ZRPageDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("CustomIntegrationDownloader");
    // Asked before the built-in kinds, so an integration wins over them for its links.
    static ZRDownloaderClass downloaderClassDescription(CustomIntegrationRegistry& registry);
    static void registerKind();

    CustomIntegrationDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~CustomIntegrationDownloader() override;

    QString downloaderClassName() const override { return className; }

    // The page's media for the links an integration found.
    static ZRPageMedia mediaFromLinks(const QList<QUrl>& links);

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void suspendTransfer() override;

private:
    QPointer<CustomIntegrationRunner> m_runner;
};
