#include "ui/main_window/ZRMainWindow.h"

#include <QCloseEvent>

ZRMainWindow::ZRMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Trovik"));
    resize(720, 480);
}

void ZRMainWindow::bringToFront()
{
    show();
    raise();
    activateWindow();
}

void ZRMainWindow::closeEvent(QCloseEvent* event)
{
    // The delegate decides; the window closes when the application quits.
    event->ignore();
    Q_EMIT closeRequested();
}
