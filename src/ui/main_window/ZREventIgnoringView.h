#pragma once

#include <QWidget>

// A view that clicks pass through to the view beneath.
class ZREventIgnoringView : public QWidget {
    Q_OBJECT
public:
    explicit ZREventIgnoringView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};
