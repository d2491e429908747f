#pragma once

#include <QLabel>

// A one-line label that ends its text with an ellipsis when it is wider than the label, so a
// long status or details line never widens the row.
class ZRElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ZRElidingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
