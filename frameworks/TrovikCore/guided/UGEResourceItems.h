#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The page a result was found on.
struct UGEBrowserContext {
    QUrl pageURL;
    QString pageTitle;
};

// One result of the built-in browser. Results are shared and compared by identity: the
// window's lists and the processor's hold the same objects.
class UGEExtractedItem {
public:
    UGEExtractedItem(const QUrl& url, const UGEBrowserContext& context);
    virtual ~UGEExtractedItem();

    QUrl url() const { return m_url; }
    UGEBrowserContext browserContext() const { return m_context; }
    // The custom title when the user gave one, else the name the resource came with.
    QString displayName() const;
    void setOriginalName(const QString& name) { m_originalName = name; }
    std::optional<QString> customTitle() const { return m_customTitle; }
    void setCustomTitle(const std::optional<QString>& title) { m_customTitle = title; }
    // The page plays it in a media element: most likely what the user came for.
    bool isEmphasized() const { return m_isEmphasized; }
    void setEmphasized(bool emphasized) { m_isEmphasized = emphasized; }

private:
    QUrl m_url;
    UGEBrowserContext m_context;
    QString m_originalName;
    std::optional<QString> m_customTitle;
    bool m_isEmphasized = false;
};

// A result that becomes a download: it owns its downloader until the queue takes it.
class UGEDownloaderItem : public UGEExtractedItem {
public:
    UGEDownloaderItem(ZRDownloader* downloader, const UGEBrowserContext& context,
        const std::optional<QUrl>& originalRequest = std::nullopt, const std::optional<QString>& customTitle = std::nullopt);
    ~UGEDownloaderItem() override;

    // Null once handed to the queue.
    ZRDownloader* downloader() const { return m_downloader.get(); }
    ZRDownloader* takeDownloader() { return m_downloader.release(); }
    std::optional<QUrl> originalRequest() const { return m_originalRequest; }
    // A name for the kind of download ("Direct Downloader", "HLS Stream", ...).
    static QString displayNameOfDownloaderClass(const QString& className);

private:
    struct Deleter {
        void operator()(ZRDownloader* downloader) const;
    };
    std::unique_ptr<ZRDownloader, Deleter> m_downloader;
    std::optional<QUrl> m_originalRequest;
};

class UGEDirectDownloadItem : public UGEDownloaderItem {
public:
    using UGEDownloaderItem::UGEDownloaderItem;
    // 0 or less when the server gave none.
    qint64 expectedContentLength = 0;
};

class UGEHLSDownloadItem : public UGEDirectDownloadItem {
public:
    using UGEDirectDownloadItem::UGEDirectDownloadItem;
    bool isRootPlaylist = false;
};

class UGEImageItem : public UGEExtractedItem {
public:
    using UGEExtractedItem::UGEExtractedItem;
    double timestamp = 0;  // seconds since 1970, when it was found
    int width = 0;         // as the page shows it
    int height = 0;

    // The second sort key: the area the page gives the picture, known before it is loaded.
    double area() const { return double(width) * height; }
    // The picture once loaded (UGEImageTransfer), or none; it may be a smaller copy of the
    // original, whose size pictureSize() keeps.
    std::optional<QImage> picture() const { return m_picture; }
    QSize pictureSize() const { return m_pictureSize; }
    void setPicture(const QImage& picture, const QSize& originalSize)
    {
        m_picture = picture;
        m_pictureSize = originalSize;
    }

private:
    std::optional<QImage> m_picture;
    QSize m_pictureSize;
};

class UGESubtitleItem : public UGEExtractedItem {
public:
    using UGEExtractedItem::UGEExtractedItem;
    QString format;        // "vtt", "srt"
    QString language;
    QString label;
};
