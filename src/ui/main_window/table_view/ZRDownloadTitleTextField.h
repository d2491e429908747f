#pragma once

#include "ZRElidingLabel.h"

#include <functional>

// The row's title on one line, cut short with an ellipsis when it is too long. Clicks pass
// through to the row unless a double-click action is set; then a double click sends it once.
class ZRDownloadTitleTextField : public ZRElidingLabel {
    Q_OBJECT
public:
    using Action = std::function<void(ZRDownloadTitleTextField* sender)>;

    explicit ZRDownloadTitleTextField(QWidget* parent = nullptr);

    bool hasDoubleAction() const { return bool(m_doubleAction); }
    void setDoubleAction(Action action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Action m_doubleAction;
    bool m_inDoubleClick = false;
};
