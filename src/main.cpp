#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/WebEngineProcess.h"
#include "TrovikCore/queue/ZRBuiltInDownloaders.h"
#include "ZRAppDelegate.h"
#include "ui/util/ZRApplicationIcon.h"
#include "utils/scripting/ZRScriptingInterface.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {
bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}
} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs("trovik: no display found; set DISPLAY or WAYLAND_DISPLAY, or run headless with QT_QPA_PLATFORM=offscreen\n", stderr);
        return 1;
    }

    // A later start hands its arguments over before it touches any state.
    Platform::SingleInstance instance;
    switch (instance.claim(argumentList(argc, argv), QDir::currentPath())) {
    case Platform::SingleInstance::Outcome::Forwarded:
        return 0;
    case Platform::SingleInstance::Outcome::Unavailable:
        std::fputs("trovik: another Trovik is running but does not answer; not starting a second one\n", stderr);
        return 1;
    case Platform::SingleInstance::Outcome::Primary:
        break;
    }

    Platform::prepareWebEngineProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trovik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Trovik"));
    QApplication::setApplicationVersion(QStringLiteral(TROVIK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("trovik"));
    QApplication::setWindowIcon(ZRApplicationIcon());

    registerBuiltInDownloaders();
    // A SIGTERM or SIGINT quits as Quit does, also while a window waits modally. One that comes
    // while the delegate is being made (its launch check may ask a question) ends that question
    // and is acted on once the delegate exists.
    Platform::TerminationSignals terminationSignals;
    int signalBeforeDelegate = 0;
    QObject::connect(&terminationSignals, &Platform::TerminationSignals::received, &application, [&](int signalNumber) {
        signalBeforeDelegate = signalNumber;
        QCoreApplication::exit(0);
    });
    ZRAppDelegate delegate;
    terminationSignals.disconnect(&application);
    QObject::connect(&terminationSignals, &Platform::TerminationSignals::received, &delegate, &ZRAppDelegate::terminateOnSignal);
    if (signalBeforeDelegate) {
        delegate.terminateOnSignal(signalBeforeDelegate);
        return application.exec();
    }
    // Listen before launching: a modal first-launch window must not leave a later start
    // waiting. What arrives before the launch is done is handled right after it.
    bool launched = false;
    QList<QPair<QStringList, QString>> early;
    QObject::connect(&instance, &Platform::SingleInstance::argumentsReceived, &delegate,
        [&](const QStringList& arguments, const QString& workingDirectory) {
            if (launched)
                delegate.handleArgumentsFromAnotherLaunch(arguments, workingDirectory);
            else
                early.append({ arguments, workingDirectory });
        });
    instance.listen();
    delegate.launch();
    launched = true;
    // Scripting is optional: without a session bus the reason is logged and the launch goes on.
    ZRScriptingInterface::registerOn(QDBusConnection::sessionBus(), &delegate);

    delegate.openArguments(application.arguments().mid(1), QDir::currentPath());
    for (const auto& [arguments, workingDirectory] : std::as_const(early))
        delegate.handleArgumentsFromAnotherLaunch(arguments, workingDirectory);

    if (application.arguments().contains(QStringLiteral("--quit-after-launch")))
        QTimer::singleShot(0, &delegate, &ZRAppDelegate::terminate);
    return application.exec();
}
