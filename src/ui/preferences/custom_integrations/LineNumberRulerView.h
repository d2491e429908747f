#pragma once

#include <QList>
#include <QWidget>

class QPlainTextEdit;

// The line numbers beside a code view: one number per text line, on the first visible row of
// a wrapped line, for the lines in view only.
class LineNumberRulerView : public QWidget {
    Q_OBJECT
public:
    struct Label {
        int number = 0;
        int y = 0; // top of the row, in the ruler's coordinates
        friend bool operator==(const Label&, const Label&) = default;
    };

    // Sits in the text view's left margin and follows its scrolling and edits.
    explicit LineNumberRulerView(QPlainTextEdit* textView);

    QList<Label> visibleLabels() const;
    int ruleThickness() const;
    void updateGeometryFromTextView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_textView;
};
