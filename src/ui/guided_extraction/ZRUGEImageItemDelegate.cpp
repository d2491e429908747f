/*
 * Draws the cells of the images grid and turns a click on the round overlay button into
 * downloadRequested. The model's state role chooses between picture, broken image and spinner, and
 * the hovered cell gets the overlay on top. Hover and spinner phase are set from outside, while
 * editorEvent keeps the pressed cell itself; nothing here asks for a repaint. Painting and hit
 * testing share downloadButtonRect, so the button reacts exactly where its bounding square is
 * drawn.
 */
#include "ui/guided_extraction/ZRUGEImageItemDelegate.h"

#include "ui/guided_extraction/ZRUGEImagesModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int cellMargin = 4;
constexpr int buttonSide = 28;
constexpr int overlayInset = 6;

// The margin comes off each side, so a 168 by 132 cell leaves 160 by 124 for its content.
QRect innerRect(const QRect& cell) { return cell.adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin); }

// The download arrow, drawn rather than taken from the icon theme, which may lack one.
void paintArrow(QPainter* painter, const QRectF& box)
{
    // Three separate strokes: shaft, head and base line. Each moveTo starts a new subpath, which
    // keeps them from being joined. In a 14 by 14 box at the origin the shaft runs from y 2 to 10
    // and the base line lies at y 14.
    QPainterPath arrow;
    const QPointF centre = box.center();
    arrow.moveTo(centre.x(), box.top() + 2);
    arrow.lineTo(centre.x(), box.bottom() - 4);
    arrow.moveTo(centre.x() - 5, box.bottom() - 9);
    arrow.lineTo(centre.x(), box.bottom() - 4);
    arrow.lineTo(centre.x() + 5, box.bottom() - 9);
    arrow.moveTo(box.left() + 1, box.bottom());
    arrow.lineTo(box.right() - 1, box.bottom());
    painter->setPen(QPen(QColor(255, 255, 255, int(255 * 0.7)), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(arrow);
}
} // namespace

const QImage& ZRUGEImageItemDelegate::brokenImage()
{
    // Loaded on first use and kept for the rest of the run; a null image ends the program through
    // qFatal, so callers get a usable one.
    static const QImage image = [] {
        QImage loaded(QStringLiteral(":/icons/BrokenImage.svg"));
        if (loaded.isNull())
            qFatal("The BrokenImage asset is missing");
        return loaded;
    }();
    return image;
}

QRect ZRUGEImageItemDelegate::downloadButtonRect(const QRect& cell)
{
    const QRect inner = innerRect(cell);
    // QRect's right() and bottom() are the last pixels inside, hence the + 1. For a cell at the
    // origin, 168 by 132, inner ends at 163 and 127, so the button starts at 130, 94 and ends at
    // 157, 121, leaving 6 pixels on both sides.
    return { inner.right() - overlayInset - buttonSide + 1, inner.bottom() - overlayInset - buttonSide + 1, buttonSide, buttonSide };
}

QSize ZRUGEImageItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cellSize; }

void ZRUGEImageItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = innerRect(option.rect);
    // The validity check matters: with no cell hovered m_hovered is invalid, and two invalid
    // indexes compare equal.
    const bool hovered = index.isValid() && index == m_hovered;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(cell, cornerRadius, cornerRadius);
    painter->fillPath(rounded, option.palette.color(QPalette::AlternateBase));

    const auto state = ZRUGEImagesModel::PictureState(index.data(ZRUGEImagesModel::PictureStateRole).toInt());
    const QImage picture = index.data(ZRUGEImagesModel::PictureRole).value<QImage>();
    // A loaded state with a null picture fits neither this branch nor the broken one and ends up
    // with the spinner.
    if (state == ZRUGEImagesModel::PictureState::Loaded && !picture.isNull()) {
        // Fitted into the cell, never blown up.
        QSize fitted = picture.size();
        // Only a picture larger than the cell in some direction is scaled: 1600 by 800 becomes 160
        // by 80 in a 160 by 124 cell, while 100 by 50 keeps its size.
        if (fitted.width() > cell.width() || fitted.height() > cell.height())
            fitted = fitted.scaled(cell.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(cell.center());
        // Under the pointer the picture takes the overlay's rounded corners.
        if (hovered)
            painter->setClipPath(rounded);
        painter->drawImage(target, picture);
        painter->setClipping(false);
    } else if (state == ZRUGEImagesModel::PictureState::Broken) {
        QRect target(QPoint(0, 0), brokenImage().size());
        target.moveCenter(cell.center());
        painter->drawImage(target, brokenImage());
    } else {
        paintSpinner(painter, cell);
    }
    if (hovered)
        paintOverlay(painter, option.rect, index);
    // The painter is shared with the view's other cells, so pen, brush, font, clip and render
    // hints must go back to what they were.
    painter->restore();
}

void ZRUGEImageItemDelegate::paintOverlay(QPainter* painter, const QRect& cellRect, const QModelIndex& index) const
{
    const QRect cell = innerRect(cellRect);
    QPainterPath rounded;
    rounded.addRoundedRect(cell, cornerRadius, cornerRadius);
    painter->fillPath(rounded, QColor(0, 0, 0, int(255 * 0.3)));

    // The size pill: a rounded bar as high as the text, half that as corner radius.
    const QString size = index.data(ZRUGEImagesModel::SizeInformationRole).toString();
    QFont font = painter->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 6;
    // Sits in the lower left corner with the same inset as the button, so their bottom edges line
    // up. A text 50 wide with a font height of 14 gives a pill of 64 by 20 with a radius of 10.
    const QRect pill(cell.left() + overlayInset, cell.bottom() - overlayInset - height + 1, metrics.horizontalAdvance(size) + 2 + 12, height);
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, height / 2.0, height / 2.0);
    painter->fillPath(pillPath, QColor(0, 0, 0, int(255 * 0.5)));
    painter->setPen(Qt::white);
    painter->drawText(pill, Qt::AlignCenter, size);

    // The download button: a dark circle, darker while pressed, with the arrow in white.
    const QRect button = downloadButtonRect(cellRect);
    const bool pressed = index == m_pressed;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, int(255 * (pressed ? 0.7 : 0.5))));
    painter->drawEllipse(button);
    QRectF arrowBox(0, 0, 14, 14);
    arrowBox.moveCenter(QRectF(button).center());
    paintArrow(painter, arrowBox);
}

void ZRUGEImageItemDelegate::paintSpinner(QPainter* painter, const QRect& cell) const
{
    QRectF ring(0, 0, 24, 24);
    ring.moveCenter(QRectF(cell).center());
    painter->setPen(QPen(QColor(120, 124, 130), 3, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and grow counterclockwise, so the negated phase turns
    // the arc clockwise. The arc covers 270 degrees and leaves a quarter open; at 30 degrees a
    // step, advanceSpinner completes a turn in 12 calls.
    painter->drawArc(ring, -m_spinnerPhase * 16, 270 * 16);
}

bool ZRUGEImageItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool onButton = mouse->button() == Qt::LeftButton && downloadButtonRect(option.rect).contains(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        // A press anywhere else, or with another mouse button, clears the remembered cell. The
        // persistent index follows its item if rows are inserted or removed before the release.
        m_pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onButton;
    }
    // Counts as a click only when press and release both hit the button of the same cell; dragging
    // off before letting go cancels it. The pressed state is cleared before the signal, so
    // receivers run with the gesture already over.
    const bool clicked = onButton && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    if (clicked)
        Q_EMIT downloadRequested(index);
    return clicked;
}
