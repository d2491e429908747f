#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace {
bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs("trovik: no display found; set DISPLAY or WAYLAND_DISPLAY, or run headless with QT_QPA_PLATFORM=offscreen\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trovik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Trovik"));
    QApplication::setApplicationVersion(QStringLiteral(TROVIK_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Trovik"));
    window.resize(720, 480);
    window.show();

    if (application.arguments().contains(QStringLiteral("--quit-after-launch")))
        QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
