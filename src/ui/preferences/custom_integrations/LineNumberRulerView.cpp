/*
 * Draws line numbers in a strip over the left margin of a plain text view. The ruler is a child of
 * the view: it reserves the margin, places itself there and repaints when the view updates or
 * scrolls. Painting asks visibleLabels where each number goes, which walks the text blocks from
 * the first visible one down to the bottom of the viewport. A change in the number of lines
 * recomputes the width, since the numbers may need another digit.
 */
#include "ui/preferences/custom_integrations/LineNumberRulerView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace {
// A text view exposes the geometry helpers the ruler needs only to subclasses.
class GeometryAccess : public QPlainTextEdit {
public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
    using QPlainTextEdit::setViewportMargins;
};

GeometryAccess* access(QPlainTextEdit* view) { return static_cast<GeometryAccess*>(view); }

constexpr int minimumThickness = 30;
constexpr int labelMargin = 4;
} // namespace

LineNumberRulerView::LineNumberRulerView(QPlainTextEdit* textView)
    : QWidget(textView)
    , m_textView(textView)
{
    connect(textView, &QPlainTextEdit::updateRequest, this, [this] { update(); });
    // The margin and the ruler depend on the digit count, so this goes through the geometry update
    // and not just a repaint.
    connect(textView, &QPlainTextEdit::blockCountChanged, this, &LineNumberRulerView::updateGeometryFromTextView);
    connect(textView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    updateGeometryFromTextView();
    // A child added to a view that is already on screen stays hidden until it is shown explicitly.
    show();
}

int LineNumberRulerView::ruleThickness() const
{
    // The width follows the digits of the last number: 1000 lines give 4, so the text measured
    // below is "9999".
    const int digits = QString::number(std::max(1, m_textView->blockCount())).size();
    return std::max(minimumThickness, m_textView->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('9'))) + 2 * labelMargin);
}

void LineNumberRulerView::updateGeometryFromTextView()
{
    // The margin and the ruler's width must come from the same thickness, or the ruler would cover
    // text or leave a gap.
    access(m_textView)->setViewportMargins(ruleThickness(), 0, 0, 0);
    const QRect contents = m_textView->contentsRect();
    setGeometry(contents.left(), contents.top(), ruleThickness(), contents.height());
}

QList<LineNumberRulerView::Label> LineNumberRulerView::visibleLabels() const
{
    QList<Label> labels;
    GeometryAccess* view = access(m_textView);
    const QPointF offset = view->contentOffset();
    const int viewportHeight = m_textView->viewport()->height();
    // The viewport sits below the frame; labels are placed in the ruler's coordinates.
    const int viewportTop = m_textView->viewport()->mapTo(m_textView, QPoint(0, 0)).y() - y();
    for (QTextBlock block = view->firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = view->blockBoundingGeometry(block).translated(offset);
        // Blocks come in order from top to bottom, so the first one below the viewport ends the
        // walk.
        if (bounds.top() >= viewportHeight)
            break;
        if (!block.isVisible() || bounds.bottom() <= 0)
            continue;
        // The number goes on the first row of the line that is in view.
        const QTextLayout* layout = block.layout();
        // Finds the first row whose bottom is below the viewport's top edge. With a block top of
        // -15 and rows 15 high, row 0 ends at 0 and is passed over; row 1 starts at 0 and gets the
        // number.
        qreal rowTop = bounds.top();
        for (int row = 0; layout && row < layout->lineCount(); ++row) {
            rowTop = bounds.top() + layout->lineAt(row).y();
            if (rowTop + layout->lineAt(row).height() > 0)
                break;
        }
        // Block numbers count from 0, the labels from 1.
        labels.append({ block.blockNumber() + 1, viewportTop + int(rowTop) });
    }
    return labels;
}

void LineNumberRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    // The text colour lightened by a fifth towards the background.
    painter.setPen(QColor::fromRgbF(text.redF() + (base.redF() - text.redF()) * 0.2f, text.greenF() + (base.greenF() - text.greenF()) * 0.2f,
        text.blueF() + (base.blueF() - text.blueF()) * 0.2f));
    painter.setFont(m_textView->font());
    const QFontMetrics metrics(m_textView->font());
    for (const Label& label : visibleLabels()) {
        const QString number = QString::number(label.number);
        // Right-aligned against the margin. The label holds the top of the row while drawText
        // wants the baseline, hence the ascent.
        painter.drawText(width() - labelMargin - metrics.horizontalAdvance(number), label.y + metrics.ascent(), number);
    }
}
