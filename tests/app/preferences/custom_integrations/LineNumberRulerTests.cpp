/*
 * Checks which line numbers the ruler beside the code view gives out, and where. Each test shows a
 * real CodeTextView and waits until it is exposed, because the labels depend on layout and scroll
 * position. They are then read from visibleLabels() rather than from painted pixels.
 */
#include "ui/preferences/custom_integrations/CodeTextView.h"
#include "ui/preferences/custom_integrations/LineNumberRulerView.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QList<int> numbers(const LineNumberRulerView& ruler)
{
    QList<int> result;
    for (const LineNumberRulerView::Label& label : ruler.visibleLabels())
        result.append(label.number);
    return result;
}

struct ShownView {
    ShownView(const QString& text, QSize size = { 320, 240 })
    {
        view.resize(size);
        view.setPlainText(text);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    CodeTextView view;
};

TEST(LineNumberRuler, AWrappedLineCarriesOneNumber)
{
    // The middle line is four words of 40 letters each, 164 characters with the blanks, far too
    // wide for a view of 320 pixels.
    ShownView shown(QStringLiteral("first\n") + QString(40, QLatin1Char('w')).append(QStringLiteral(" ")).repeated(4) + QStringLiteral("\nthird"));
    const QList<LineNumberRulerView::Label> labels = shown.view.ruler()->visibleLabels();
    ASSERT_EQ(numbers(*shown.view.ruler()), (QList { 1, 2, 3 }));
    const int rowHeight = labels[1].y - labels[0].y;
    // The first line fills one row, so the distance between the first two labels is the height of
    // a row. More than twice that below the second label means at least three rows went by without
    // a number.
    EXPECT_GT(labels[2].y - labels[1].y, 2 * rowHeight) << "the third number sits below all rows of the wrapped second line";
}

TEST(LineNumberRuler, TheEmptyLastLineAndTheEmptyTextAreNumbered)
{
    // Two line breaks make three lines, the last of them empty; an empty text still has one. The
    // temporary view lives until the comparison is done, so its ruler can be read here.
    EXPECT_EQ(numbers(*ShownView(QStringLiteral("a\nb\n")).view.ruler()), (QList { 1, 2, 3 }));
    EXPECT_EQ(numbers(*ShownView(QString()).view.ruler()), QList { 1 });
}

TEST(LineNumberRuler, AScrolledViewStartsAtItsFirstVisibleLine)
{
    QStringList lines;
    for (int line = 1; line <= 200; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    ShownView shown(lines.join(QLatin1Char('\n')));
    shown.view.verticalScrollBar()->setValue(39);
    const QList<int> visible = numbers(*shown.view.ruler());
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.first(), 40);
    for (int index = 1; index < visible.size(); ++index)
        EXPECT_EQ(visible[index], visible[index - 1] + 1);
    EXPECT_LT(visible.size(), 40) << "only the lines in view";
    EXPECT_GE(shown.view.ruler()->ruleThickness(), 30);
}
} // namespace
