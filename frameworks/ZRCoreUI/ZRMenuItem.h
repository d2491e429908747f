#pragma once

#include <QAction>
#include <functional>

// A menu item that runs its handler when chosen.
class ZRMenuItem : public QAction {
    Q_OBJECT
public:
    // An empty systemImageName gives an item without image.
    ZRMenuItem(const QString& title, const QString& systemImageName, std::function<void()> actionHandler, QObject* parent = nullptr);
};
