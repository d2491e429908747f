#pragma once

#include <QToolButton>

// A small icon button whose tool tip appears at once on hover, for controls that are only an image.
class PTTooltipButton : public QToolButton {
    Q_OBJECT
public:
    explicit PTTooltipButton(QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
