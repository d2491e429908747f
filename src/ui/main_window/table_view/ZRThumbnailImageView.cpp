/*
 * Paints a row's background and starts file drags from it. With an image it draws that, cropped to
 * fill, under a dark gradient; otherwise it writes the name stored by setDownloader into
 * nameArea() on black. A left press on a draggable download starts a one-shot timer; release
 * cancels it, and its timeout calls beginFileDrag, which builds a DragRequest for runDrag. The
 * name provider is shared by all views.
 */
#include "ZRThumbnailImageView.h"

#include "Platform/SystemVersion.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRApplicationPreferences.h"
#include "ZRCoreUI/ZREvent.h"

#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
std::optional<QString> siteName(const ZRDownloader& downloader)
{
    QString host = downloader.url().host();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host.isEmpty() ? std::nullopt : std::optional<QString>(host);
}

ZRThumbnailImageView::NameProvider& nameProvider()
{
    // Local to the function, so it is initialised by the first call, wherever that comes from.
    static ZRThumbnailImageView::NameProvider provider = siteName;
    return provider;
}
} // namespace

ZRThumbnailImageView::ZRThumbnailImageView(QWidget* parent)
    : QWidget(parent)
{
}

qreal ZRThumbnailImageView::cornerRadius()
{
    return Platform::SystemVersion::isAtLeast(26) ? 10 : 3;
}

void ZRThumbnailImageView::setNameProvider(NameProvider provider)
{
    // Views keep the name they already have until their next setDownloader().
    nameProvider() = provider ? std::move(provider) : siteName;
}

void ZRThumbnailImageView::setDownloader(ZRDownloader* downloader)
{
    m_downloader = downloader;
    // With thumbnails disabled the name goes too, leaving plain black unless an image is set.
    if (!downloader || ZRApplicationPreferences::disableThumbnails.get())
        m_downloaderName.reset();
    else
        m_downloaderName = nameProvider()(*downloader);
    update();
}

void ZRThumbnailImageView::setNameArea(const std::optional<QRect>& area)
{
    if (area == m_nameArea)
        return;
    m_nameArea = area;
    update();
}

void ZRThumbnailImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void ZRThumbnailImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasImage()) {
        // Aspect fill, the two upper corners rounded; the status bar rounds the lower ones.
        const qreal radius = cornerRadius();
        QPainterPath clip;
        // Extended by the radius below the view, so the lower rounded corners fall outside it: at
        // height 90 and radius 10 they lie between 90 and 100.
        clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
        painter.setClipRect(rect());
        painter.setClipPath(clip, Qt::IntersectClip);
        // A 1600x900 image in a 400x100 view scales to 400x225 and starts at y -62, so top and
        // bottom are cut about evenly.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, m_image);
        // The row's white title, details and buttons lie on the picture: darken it under them,
        // most at the title and the status bar, so a bright thumbnail leaves them readable.
        QLinearGradient scrim(0, 0, 0, height());
        scrim.setColorAt(0, QColor(0, 0, 0, 190));
        scrim.setColorAt(0.4, QColor(0, 0, 0, 120));
        scrim.setColorAt(0.65, QColor(0, 0, 0, 80));
        scrim.setColorAt(1, QColor(0, 0, 0, 160));
        painter.fillRect(rect(), scrim);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    const QRect area = nameArea();
    QFont font = painter.font();
    // An area 20 high gives 16 pixels; one of 100 is capped at 24 and one of 5 raised to 10.
    font.setPixelSize(std::clamp(int(area.height() * 0.8), 10, 24));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_downloaderName.value_or(QString()));
}

bool ZRThumbnailImageView::canDragFile() const
{
    return m_downloader && m_downloader->isFileLocationKnown()
        && m_downloader->state() == ZRDownloader::State::Finished && !m_downloader->error();
}

void ZRThumbnailImageView::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores the press, which passes it on to the parent.
    if (event->button() != Qt::LeftButton || !canDragFile()) {
        QWidget::mousePressEvent(event);
        return;
    }
    cancelDragTimer();
    m_draggingTimer = new QTimer(this);
    m_draggingTimer->setSingleShot(true);
    m_draggingTimer->setInterval(dragHoldMilliseconds);
    const QPoint pointer = event->position().toPoint();
    connect(m_draggingTimer, &QTimer::timeout, this, [this, pointer] {
        cancelDragTimer();
        beginFileDrag(pointer);
    });
    m_draggingTimer->start();
    event->accept();
}

void ZRThumbnailImageView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    cancelDragTimer();
}

void ZRThumbnailImageView::cancelDragTimer()
{
    // deleteLater, since the timeout handler calls this while the timer is still emitting.
    if (m_draggingTimer)
        m_draggingTimer->deleteLater();
    m_draggingTimer = nullptr;
}

void ZRThumbnailImageView::beginFileDrag(QPoint)
{
    // The download may have changed during the hold.
    if (!canDragFile())
        return;
    const QUrl fileURL = m_downloader->fileURL();
    const QIcon icon = QFileIconProvider().icon(QFileInfo(fileURL.toLocalFile()));
    DragRequest request;
    request.fileURL = fileURL;
    request.image = icon.pixmap(64, 64);
    request.hotSpot = QPoint(request.image.width(), 0);
    // The key is read when the hold ends, not at the press.
    request.action = ZREvent::isOptionKeyDown() ? Qt::MoveAction : Qt::CopyAction;
    runDrag(request);
}

void ZRThumbnailImageView::runDrag(const DragRequest& request)
{
    // Qt deletes the drag after exec(), and the drag takes ownership of the mime data.
    auto* drag = new QDrag(this);
    auto* mimeData = new QMimeData;
    mimeData->setUrls({ request.fileURL });
    drag->setMimeData(mimeData);
    drag->setPixmap(request.image);
    drag->setHotSpot(request.hotSpot);
    // Returns when the drag has ended; both actions are offered and the requested one is the
    // default.
    drag->exec(Qt::CopyAction | Qt::MoveAction, request.action);
}
