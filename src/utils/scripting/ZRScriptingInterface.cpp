/*
 * Publishes the scripting commands on the session bus and answers calls to them. Short texts are
 * searched for links during the call, while long ones from the bus go to a worker thread and are
 * answered later.
 */
#include "utils/scripting/ZRScriptingInterface.h"

#include "TrovikCore/queue/ZRStringURLs.h"
#include "ZRCore/ZRLog.h"
#include "utils/scripting/ZROpenAllURLsInTextCommand.h"
#include "utils/scripting/ZRStartCommand.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFutureWatcher>
#include <QtConcurrent>

bool ZRScriptingInterface::registerOn(QDBusConnection bus, QObject* parent)
{
    if (!bus.isConnected()) {
        ZRLog(QStringLiteral("Scripting interface not available: no session bus (") + bus.lastError().message() + QLatin1Char(')'));
        return false;
    }
    auto* interface = new ZRScriptingInterface(parent);
    // The object comes before the name, so whoever finds the name on the bus also finds the
    // object.
    if (!bus.registerObject(objectPath, interface, QDBusConnection::ExportScriptableSlots)) {
        ZRLog(QStringLiteral("Scripting interface not available: cannot register ") + objectPath);
        delete interface;
        return false;
    }
    if (!bus.registerService(serviceName)) {
        ZRLog(QStringLiteral("Scripting interface not available: cannot own ") + serviceName
            + QStringLiteral("; another program holds the name"));
        bus.unregisterObject(objectPath);
        delete interface;
        return false;
    }
    return true;
}

int ZRScriptingInterface::Start() { return ZRStartCommand().performDefaultImplementation(); }

int ZRScriptingInterface::OpenAllURLsInText(const QString& inText)
{
    const ZROpenAllURLsInTextCommand command({ { QStringLiteral("inText"), inText } });
    const std::optional<QString> text = command.text();
    // An in-process call has no bus message to answer later, so it is searched here whatever its
    // length.
    if (!text || text->size() <= largeLinkSearchLength || !calledFromDBus())
        return text ? ZROpenAllURLsInTextCommand::openLinks(allURLs(*text)) : 0;
    setDelayedReply(true);
    auto* search = new QFutureWatcher<QList<QUrl>>(this);
    // message() and connection() are valid only during the call, hence the copies. With this as
    // context, the links are opened on this object's thread.
    connect(search, &QFutureWatcher<QList<QUrl>>::finished, this,
        [search, request = message(), bus = connection()]() mutable {
            search->deleteLater();
            bus.send(request.createReply(ZROpenAllURLsInTextCommand::openLinks(search->result())));
        });
    search->setFuture(QtConcurrent::run([text = *text] { return allURLs(text); }));
    // Not sent: setDelayedReply(true) leaves the answer to the lambda above.
    return 0;
}
