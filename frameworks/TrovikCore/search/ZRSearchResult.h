#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

// One thing a search engine found. Made on the search's worker thread and handed to the GUI
// thread, where its preview image arrives later ("ZRSearchResultDidLoadPreviewImage").
class ZRSearchResult : public QObject {
    Q_OBJECT
public:
    static inline const QString didLoadPreviewImageNotification = QStringLiteral("ZRSearchResultDidLoadPreviewImage");

    ZRSearchResult(QString title, std::optional<QUrl> url, QString searchEngineName);

    QString title() const { return m_title; }
    std::optional<QUrl> url() const { return m_url; }
    // The display name of the engine that found it.
    QString searchEngineName() const { return m_searchEngineName; }
    std::optional<QString> detail() const { return m_detail; }
    void setDetail(const std::optional<QString>& detail) { m_detail = detail; }
    // Seconds; 0 when unknown.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }

    // Where the preview image lies; loaded by loadPreviewImage().
    std::optional<QUrl> previewImageURL() const { return m_previewImageURL; }
    void setPreviewImageURL(const std::optional<QUrl>& url) { m_previewImageURL = url; }
    QImage previewImage() const { return m_previewImage; }
    // On the GUI thread: sets the image and posts the notification with this result as object.
    void setPreviewImage(const QImage& image);
    // Fetches the preview image (http or https, within a time and size limit); nothing on failure.
    void loadPreviewImage();

private:
    QString m_title;
    std::optional<QUrl> m_url;
    QString m_searchEngineName;
    std::optional<QString> m_detail;
    double m_duration = 0;
    std::optional<QUrl> m_previewImageURL;
    QImage m_previewImage;
    bool m_loadingPreviewImage = false;
};
