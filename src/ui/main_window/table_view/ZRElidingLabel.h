#pragma once

#include <QLabel>

// A one-line label that ends its text with an ellipsis when it is wider than the label, so a
// long status or details line never widens the row.
class ZRElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ZRElidingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
