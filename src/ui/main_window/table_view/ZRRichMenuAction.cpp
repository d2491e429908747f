/*
 * Shows an action as a hand-painted widget in a menu. The action holds the title parts, and
 * createWidget builds an entry that reads them, with the enabled and checked state, on every
 * paint. sizeHint and paintEvent walk the parts with the same fonts and spacings and must stay in
 * step, or the title is cut off. A click goes back to the action through trigger().
 */
#include "ZRRichMenuAction.h"
#include "ZRFormatTextAttachment.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
// Reserved in every entry, checked or not, so the titles line up.
constexpr qreal checkColumnWidth = 22;
constexpr qreal sidePadding = 10;
constexpr qreal badgeSpacing = 4;

QFont menuFont()
{
    QFont font;
    font.setPointSizeF(11);
    return font;
}

// The entry as the menu shows it; drawn by hand so badges sit inline with the text.
class RichMenuEntry : public QWidget {
public:
    RichMenuEntry(ZRRichMenuAction* action, QWidget* parent)
        : QWidget(parent)
        , m_action(action)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(menuFont());
        qreal width = checkColumnWidth + sidePadding;
        qreal height = metrics.height();
        for (const ZRRichMenuAction::TitlePart& part : m_action->titleParts()) {
            if (part.isFormatBadge) {
                const QSizeF badge = ZRFormatTextAttachment(part.text).attachmentCell().cellSize();
                // The same advance as in paintEvent: badge text 30 wide gives a cell of 38 and,
                // with 4 on each side, 46.
                width += badge.width() + 2 * badgeSpacing;
                height = std::max(height, badge.height() + 6);
            } else {
                width += metrics.horizontalAdvance(part.text);
            }
        }
        return QSizeF(width, height + 6).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool highlighted = underMouse() && m_action->isEnabled();
        if (highlighted)
            painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setFont(menuFont());
        const QColor textColor = !m_action->isEnabled() ? palette().color(QPalette::Disabled, QPalette::Text)
            : highlighted                               ? palette().color(QPalette::HighlightedText)
                                                        : palette().color(QPalette::Text);
        painter.setPen(textColor);
        if (m_action->isChecked())
            painter.drawText(QRectF(0, 0, checkColumnWidth, height()), Qt::AlignCenter, QStringLiteral("✓"));
        const QFontMetricsF metrics(menuFont());
        qreal x = checkColumnWidth;
        for (const ZRRichMenuAction::TitlePart& part : m_action->titleParts()) {
            if (part.isFormatBadge) {
                const ZRFormatTextAttachment badge(part.text);
                const QSizeF size = badge.attachmentCell().cellSize();
                x += badgeSpacing;
                // The cell paints 3 below its frame, hence the 3 taken off here. With a height of
                // 30 and a badge 16 high, the frame starts at 4 and the badge at 7, which is
                // centred.
                badge.attachmentCell().draw(painter, QRectF(QPointF(x, (height() - size.height()) / 2 - 3), size));
                x += size.width() + badgeSpacing;
                painter.setPen(textColor);
                painter.setFont(menuFont());
            } else {
                painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, part.text);
                x += metrics.horizontalAdvance(part.text);
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_action->isEnabled())
            return;
        // Close the menu first, as a plain entry does, then trigger.
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(ancestor))
                menu->hide();
        // trigger() also updates the check state of a checkable action, so nothing here sets it.
        m_action->trigger();
    }

    // The highlight comes from underMouse() at paint time, so entering and leaving must repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    // Not owned. QWidgetAction deletes the widgets it created when it is destroyed, so the action
    // outlasts the entry.
    ZRRichMenuAction* m_action;
};
} // namespace

ZRRichMenuAction::ZRRichMenuAction(const QList<TitlePart>& titleParts, QObject* parent)
    : QWidgetAction(parent)
    , m_titleParts(titleParts)
{
    setText(plainTitle(titleParts));
    setFont(menuFont());
}

QString ZRRichMenuAction::plainTitle(const QList<TitlePart>& titleParts)
{
    QString title;
    // The spaces around a bracketed badge may double up or end the title, and simplified() tidies
    // that: "1080p" and a badge "MP4" give "1080p [MP4]".
    for (const TitlePart& part : titleParts)
        title += part.isFormatBadge ? QStringLiteral(" [%1] ").arg(part.text) : part.text;
    return title.simplified();
}

QWidget* ZRRichMenuAction::createWidget(QWidget* parent)
{
    return new RichMenuEntry(this, parent);
}
