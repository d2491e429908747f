#pragma once

#include <QWidget>

// The nearest widget of type T that holds `view`, not counting `view` itself.
template <typename T>
T* enclosingView(const QWidget* view)
{
    for (QWidget* parent = view ? view->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto* match = qobject_cast<T*>(parent))
            return match;
    }
    return nullptr;
}
