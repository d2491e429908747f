#pragma once

#include <QLabel>

// An image that clicks pass through to the view beneath.
class ZREventIgnoringImageView : public QLabel {
    Q_OBJECT
public:
    explicit ZREventIgnoringImageView(QWidget* parent = nullptr)
        : QLabel(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};
