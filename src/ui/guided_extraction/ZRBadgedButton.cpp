/*
 * Draws a tool button with a count badge at its right edge and makes room for it. setBadge asks
 * for a new layout and a repaint; sizeHint then widens the button, and paintEvent draws the panel,
 * the label and the badge in that order, both measuring with badgeRect. A badge of 0 leaves the
 * painting to QToolButton.
 */
#include "ui/guided_extraction/ZRBadgedButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

ZRBadgedButton::ZRBadgedButton(const QString& title, const QString& symbolName, QWidget* parent)
    : QToolButton(parent)
{
    setText(title);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setSymbolName(symbolName);
    setAccessibleName(title);
}

void ZRBadgedButton::setBadge(int badge)
{
    m_badge = badge;
    updateGeometry();
    update();
}

void ZRBadgedButton::setSymbolName(const QString& name)
{
    m_symbolName = name;
    const QIcon icon = QIcon::fromTheme(name);
    // The title replaces the image only when neither the theme nor an earlier call gave one, so
    // the button is not left blank.
    if (!icon.isNull())
        setIcon(icon);
    else if (icon.isNull() && this->icon().isNull())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void ZRBadgedButton::setAccessibilityTitle(const QString& title)
{
    setAccessibleName(title);
    setAccessibleDescription(title);
}

QFont ZRBadgedButton::badgeFont() const
{
    QFont font = this->font();
    font.setPointSizeF(9);
    font.setWeight(QFont::Light);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QRect ZRBadgedButton::badgeRect(const QRect& bounds) const
{
    const QFontMetrics metrics(badgeFont());
    int width = metrics.horizontalAdvance(QString::number(m_badge));
    int height = metrics.height();
    int growth = 3;
    // A digit 6 wide and 12 high becomes 12 by 12, then 14 by 14 with the margins: a square,
    // painted as a circle. A "10" of 12 by 12 becomes 18 by 14, a bar.
    if (m_badge <= 9) {
        width = height = qMax(width, height);
        growth = 1;
    }
    const int badgeWidth = width + 2 * growth;
    const int badgeHeight = height + 2;
    // In a 60 by 30 button a 14 by 14 badge sits at x 42, y 8. The origin of `bounds` is not
    // added, so it should start at 0,0 as rect() does.
    return QRect(bounds.width() - badgeWidth - 4, (bounds.height() - badgeHeight) / 2, badgeWidth, badgeHeight);
}

QSize ZRBadgedButton::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    // The 4 pixels right of the badge and the 3 between label and badge must match badgeRect and
    // paintEvent.
    if (m_badge > 0)
        size.rwidth() += badgeRect(rect()).width() + 4 + 3;
    return size;
}

void ZRBadgedButton::paintEvent(QPaintEvent* event)
{
    if (m_badge == 0) {
        QToolButton::paintEvent(event);
        return;
    }
    const QRect badgeFrame = badgeRect(rect());
    // The panel spans the button; the symbol (or the title) keeps to the left of the badge.
    QStylePainter stylePainter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    QStyleOptionToolButton panel = option;
    panel.text.clear();
    panel.icon = QIcon();
    stylePainter.drawComplexControl(QStyle::CC_ToolButton, panel);
    option.rect.setRight(badgeFrame.left() - 3);
    stylePainter.drawControl(QStyle::CE_ToolButtonLabel, option);
    // A widget takes one active painter at a time, so this one ends before the next begins.
    stylePainter.end();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge = badgeFrame;
    QPainterPath path;
    path.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.fillPath(path, QColor(Qt::red));
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(badge.translated(m_badge < 10 ? 0.5 : 0, -0.5), Qt::AlignCenter, QString::number(m_badge));
}

void ZRBadgedButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // A button with an opacity of 0 still counts as visible and still gets enter events, hence the
    // second test.
    if (isVisible() && (!opacity || opacity->opacity() > 0))
        QToolTip::showText(mapToGlobal(QPoint(0, height())), text(), this);
}

void ZRBadgedButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    QToolTip::hideText();
}
