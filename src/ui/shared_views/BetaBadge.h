#pragma once

#include <QLabel>

// The small "BETA" mark beside a feature that is still being tried out.
class BetaBadge : public QLabel {
    Q_OBJECT
public:
    explicit BetaBadge(QWidget* parent = nullptr);
};
