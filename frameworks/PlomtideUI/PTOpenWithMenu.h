#pragma once

#include "Platform/DesktopEntry.h"

#include <QMenu>
#include <functional>

// The applications that open a file's type, by name, each with its icon, listed when the menu is
// about to show. Choosing one hands its entry to `chosen`; the menu opens nothing itself.
class PTOpenWithMenu : public QMenu {
    Q_OBJECT
public:
    using Chosen = std::function<void(const Platform::DesktopEntry& application)>;

    PTOpenWithMenu(const QString& filePath, Chosen chosen, QWidget* parent = nullptr);
};
