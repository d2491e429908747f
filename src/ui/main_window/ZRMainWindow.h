#pragma once

#include <QMainWindow>

// The main window. Closing it is a quit request that the application delegate answers.
class ZRMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ZRMainWindow(QWidget* parent = nullptr);

    void bringToFront();

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};
