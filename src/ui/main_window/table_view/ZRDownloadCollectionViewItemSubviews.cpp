/*
 * Paints and sizes the custom pieces of a download row and reports hover to the row. The root view
 * counts enter and leave events and calls parentController only when the count moves between 0 and
 * 1, which switches the row between its hover options and its status line. Its rounded mask and
 * its backdrop are both refitted on each resize. The spinner runs on its own timer, and the
 * pull-down button draws itself as a combo box, using one style option for measuring and painting
 * so that both agree.
 */
#include "ZRDownloadCollectionViewItemSubviews.h"
#include "ZRDownloadCollectionViewItem.h"

#include "Platform/SystemVersion.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QPainterPath>
#include <QRegion>

ZRDownloadCollectionViewItemBackgroundView::ZRDownloadCollectionViewItemBackgroundView(QWidget* parent)
    : ZRView(parent)
{
    // Tells Qt not to erase the view before painting, so the fill colour set below has to stay
    // opaque.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setFillColor(Qt::black);
}

void ZRDownloadCollectionViewItemBackgroundView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    updateMask();
}

void ZRDownloadCollectionViewItemBackgroundView::setBackdrop(QWidget* view)
{
    // The view must already be a child of this one: the geometry is in this view's coordinates,
    // and lower() only reorders siblings.
    m_backdrop = view;
    view->setGeometry(rect());
    view->lower();
}

void ZRDownloadCollectionViewItemBackgroundView::enterEvent(QEnterEvent* event)
{
    ZRView::enterEvent(event);
    // The count moves even without a controller, so enters and leaves stay paired if one is
    // attached later.
    if (++m_insideCount == 1 && parentController)
        parentController->mouseEntered();
}

void ZRDownloadCollectionViewItemBackgroundView::leaveEvent(QEvent* event)
{
    ZRView::leaveEvent(event);
    if (--m_insideCount == 0 && parentController)
        parentController->showStatusLine();
}

void ZRDownloadCollectionViewItemBackgroundView::resizeEvent(QResizeEvent* event)
{
    ZRView::resizeEvent(event);
    if (m_backdrop)
        m_backdrop->setGeometry(rect());
    updateMask();
}

void ZRDownloadCollectionViewItemBackgroundView::updateMask()
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // A mask clips to whole pixels and also cuts the corners out of the mouse area, so it has to
    // follow both the size and the radius.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

ZRDownloadCollectionViewItemProgressIndicator::ZRDownloadCollectionViewItemProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms make one turn in 600 ms; the modulo keeps the angle
        // between 0 and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ZRDownloadCollectionViewItemProgressIndicator::startAnimation() { m_timer.start(); }

void ZRDownloadCollectionViewItemProgressIndicator::stopAnimation() { m_timer.stop(); }

void ZRDownloadCollectionViewItemProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3 pixels leave room for the 2 pixel pen: in a 16 pixel square the circle is 13 wide and
    // starts at 1.5, so the stroke ends half a pixel inside the edge.
    const qreal side = std::min(width(), height()) - 3;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counterclockwise, so the negated angle makes the
    // 100 degree arc turn clockwise.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

ZRDownloadCollectionViewItemButton::ZRDownloadCollectionViewItemButton(QWidget* parent)
    : PTTooltipButton(parent)
{
}

namespace {
void makeCompact(QWidget* button)
{
    if (!Platform::SystemVersion::isAtLeast(26))
        return;
    QFont compact = button->font();
    compact.setPointSizeF(11);
    button->setFont(compact);
}

// Drawn as a pop-up button, the title elided to the room there is.
void paintPopUpLook(QWidget* button, QStyleOptionComboBox& option)
{
    QStylePainter painter(button);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect label = button->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, button);
    // Elided only after the frame is drawn, because the style decides how much room the arrow and
    // borders leave for the text.
    option.currentText = button->fontMetrics().elidedText(option.currentText, Qt::ElideRight, label.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
} // namespace

ZRDownloadCollectionViewItemPullDownButton::ZRDownloadCollectionViewItemPullDownButton(QWidget* parent)
    : QToolButton(parent)
{
    makeCompact(this);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Maximum lets a layout shrink the button from sizeHint() down to minimumSizeHint() but not
    // stretch it, and shrinking is what makes the title elide.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumHeight(24);
}

namespace {
QStyleOptionComboBox pullDownOption(const QToolButton* button)
{
    QStyleOptionComboBox option;
    option.initFrom(button);
    option.editable = false;
    option.frame = true;
    option.currentText = button->text();
    // initFrom() knows only general widget state, so the pressed look is added by hand.
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    return option;
}
} // namespace

QSize ZRDownloadCollectionViewItemPullDownButton::sizeHint() const
{
    const QStyleOptionComboBox option = pullDownOption(this);
    const QSize content(fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).boundedTo(maximumSize());
}

QSize ZRDownloadCollectionViewItemPullDownButton::minimumSizeHint() const
{
    const QStyleOptionComboBox option = pullDownOption(this);
    // Reserves room for a three-letter title only, so a long one can be squeezed in a narrow row.
    const QSize content(fontMetrics().horizontalAdvance(QStringLiteral("MP4")), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).boundedTo(maximumSize());
}

void ZRDownloadCollectionViewItemPullDownButton::paintEvent(QPaintEvent*)
{
    QStyleOptionComboBox option = pullDownOption(this);
    paintPopUpLook(this, option);
}
