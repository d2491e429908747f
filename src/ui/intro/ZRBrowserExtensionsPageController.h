#pragma once

#include "ZRIntroPageViewController.h"

#include <QList>

// The assistant's page that offers the browser extensions: one button per browser, installed
// exactly as from the Browser Extensions settings pane, with this page's window as their parent.
class ZRBrowserExtensionsPageController : public ZRIntroPageViewController {
    Q_OBJECT
public:
    explicit ZRBrowserExtensionsPageController(QWidget* parent = nullptr);
    // In the order of ZRBrowserInstaller::knownBrowsers().
    QList<QPushButton*> installButtons() const { return m_installButtons; }

private:
    QList<QPushButton*> m_installButtons;
};
