// Serves every file of a folder over loopback for the fault run: "/<name>" as fast as the
// socket takes it, "/slow/<name>" at a set rate, so a download can be caught half way.
// Prints the port on its first line, then serves until killed.
// With --count-queue FILE it prints how many downloads a saved queue holds, or "damaged".
#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <cstdio>

namespace {
int countQueue(const QString& path)
{
    QFile file(path);
    const QJsonDocument document = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
    if (!document.object().value(QStringLiteral("downloads")).isArray()) {
        std::puts("damaged");
        return 1;
    }
    std::printf("%d\n", int(document.object().value(QStringLiteral("downloads")).toArray().size()));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--count-queue"))
        return countQueue(arguments.at(2));
    if (arguments.size() < 2) {
        std::fputs("usage: FaultServer FOLDER [bytes per second for /slow/] | FaultServer --count-queue FILE\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(1));
    const qint64 slowRate = arguments.size() > 2 ? arguments.at(2).toLongLong() : 256 * 1024;

    LoopbackHttpServer server;
    if (!server.listen())
        return 1;
    const QMimeDatabase types;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
        LoopbackHttpServer::Route route;
        route.filePath = file.absoluteFilePath();
        route.contentType = types.mimeTypeForFile(file).name().toUtf8();
        server.setRoute(u'/' + file.fileName(), route);
        route.bytesPerSecond = slowRate;
        server.setRoute(QStringLiteral("/slow/") + file.fileName(), route);
    }
    std::printf("%d\n", int(server.port()));
    std::fflush(stdout);
    return application.exec();
}
