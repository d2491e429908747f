#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class ZRDownloader;

// The picture behind a row: the preview image the row installs, or the download's name on
// black. Holding the mouse on a finished download for a second drags its file out.
class ZRThumbnailImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZRThumbnailImageView(QWidget* parent = nullptr);

    static qreal cornerRadius();
    static constexpr int dragHoldMilliseconds = 1000;

    ZRDownloader* downloader() const { return m_downloader; }
    void setDownloader(ZRDownloader* downloader);
    std::optional<QString> downloaderName() const { return m_downloaderName; }

    // Where the placeholder's name goes; the whole view unless the row says which part its own
    // text leaves free. In a short band the name gets smaller so it stays within it.
    void setNameArea(const std::optional<QRect>& area);
    QRect nameArea() const { return m_nameArea.value_or(rect()); }

    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    void setImage(const QImage& image);

    // The name shown for a download without a preview: a custom integration's name where the
    // integrations install a provider; by default (also after an empty one) the site's host.
    using NameProvider = std::function<std::optional<QString>(const ZRDownloader&)>;
    static void setNameProvider(NameProvider provider);

    struct DragRequest {
        QUrl fileURL;
        QPixmap image;
        QPoint hotSpot;   // in the image: its upper-right corner sits under the pointer
        Qt::DropAction action = Qt::CopyAction;   // move while Option (Alt) is held
    };
    bool isWaitingToDrag() const { return m_draggingTimer && m_draggingTimer->isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Runs the drag; tests record it instead.
    virtual void runDrag(const DragRequest& request);

private:
    bool canDragFile() const;
    void beginFileDrag(QPoint pointer);
    void cancelDragTimer();

    QPointer<QTimer> m_draggingTimer;
    QPointer<ZRDownloader> m_downloader;
    std::optional<QString> m_downloaderName;
    std::optional<QRect> m_nameArea;
    QImage m_image;
};
