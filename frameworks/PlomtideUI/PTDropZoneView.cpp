/*
 * Handles drags over a widget and paints a dashed drop area, while overrides decide what is
 * accepted and what happens to it. Enter and move events ask dragOperation for an action, which
 * answerDrag checks against those the source permits. A drop asks again, then hands the data to
 * processContents. m_dragTargeted links the two halves: drag events set it and painting reads it
 * for the highlight.
 */
#include "PlomtideUI/PTDropZoneView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal cornerRadius = 12.0;
constexpr qreal inset = 10.0;
} // namespace

PTDropZoneView::PTDropZoneView(QWidget* parent)
    : QWidget(parent)
{
}

void PTDropZoneView::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    update();
}

// The base refuses all data, so a subclass has to override both this and processContents to take a
// drop.
Qt::DropAction PTDropZoneView::dragOperation(const QMimeData*) const { return Qt::IgnoreAction; }

bool PTDropZoneView::processContents(const QMimeData*) { return false; }

void PTDropZoneView::registerRequiredDragTypes() { setAcceptDrops(true); }

bool PTDropZoneView::event(QEvent* event)
{
    // Registered once the subclass exists, so that its override is the one that runs.
    if (!m_registered && event->type() == QEvent::Polish) {
        m_registered = true;
        registerRequiredDragTypes();
    }
    return QWidget::event(event);
}

bool PTDropZoneView::answerDrag(QDragMoveEvent* event, Qt::DropAction operation)
{
    // If the view wants a copy but the source permits only a move, the mask is empty and the drag
    // is refused.
    if (operation == Qt::IgnoreAction || !(event->possibleActions() & operation)) {
        event->ignore();
        return false;
    }
    // Set explicitly because the action chosen here can differ from the one the source proposes.
    event->setDropAction(operation);
    event->accept();
    return true;
}

bool PTDropZoneView::acceptDrag(QDragMoveEvent* event) const { return answerDrag(event, dragOperation(event->mimeData())); }

void PTDropZoneView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptDrag(event))
        setDragTargeted(true);
}

// Renews only the answer; the highlight stays as the enter event left it.
void PTDropZoneView::dragMoveEvent(QDragMoveEvent* event) { acceptDrag(event); }

void PTDropZoneView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void PTDropZoneView::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the highlight is cleared here, before processing that may
    // take time.
    setDragTargeted(false);
    const Qt::DropAction action = dragOperation(event->mimeData());
    // Refused data never reaches processContents, whose false result also rejects the drop.
    if (action == Qt::IgnoreAction || !processContents(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void PTDropZoneView::setDragTargeted(bool targeted)
{
    if (m_dragTargeted == targeted)
        return;
    m_dragTargeted = targeted;
    update();
}

void PTDropZoneView::paintEvent(QPaintEvent*)
{
    // An overlay stays invisible until an accepted drag is over it.
    if (m_mode == Mode::Overlay && !m_dragTargeted)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath outline;
    outline.addRoundedRect(area, cornerRadius, cornerRadius);

    const QColor accent = palette().color(QPalette::Highlight);
    if (m_dragTargeted) {
        QColor fill = accent;
        // Low opacity keeps what lies beneath the fill visible.
        fill.setAlphaF(0.15);
        painter.fillPath(outline, fill);
    }
    QPen pen(m_dragTargeted ? accent : palette().color(QPalette::PlaceholderText), m_mode == Mode::Compact ? 1.0 : 2.0);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawPath(outline);

    if (m_mode == Mode::Compact)
        return;
    QRectF textArea = area.adjusted(16, 16, -16, -16);
    const QPixmap image = backgroundImage();
    if (!image.isNull()) {
        // The logical size keeps the image centred on high-density screens, where the pixel size
        // is larger.
        const QSizeF size = image.deviceIndependentSize();
        // The image's lower edge rests on the centre line: with the centre at 100, an image 40
        // high spans 60 to 100 and the text starts at 108.
        const QPointF origin(area.center().x() - size.width() / 2, area.center().y() - size.height());
        painter.drawPixmap(origin, image);
        textArea.setTop(area.center().y() + 8);
    }
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(textArea, Qt::AlignHCenter | (image.isNull() ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextWordWrap, helpOverlayText());
}
