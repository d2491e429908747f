#pragma once

#include <QString>

// A setting that may explain why something fails, shown in the support dialog.
struct PTSettingsWarning {
    QString title;
    QString message;
    // The class name of the settings pane that changes the setting.
    QString preferencePaneClassName;
};
