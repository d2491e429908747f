#include "utils/scripting/ZRScriptingInterface.h"

#include "ZRCore/ZRLog.h"
#include "utils/scripting/ZROpenAllURLsInTextCommand.h"
#include "utils/scripting/ZRStartCommand.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

bool ZRScriptingInterface::registerOn(QDBusConnection bus, QObject* parent)
{
    if (!bus.isConnected()) {
        ZRLog(QStringLiteral("Scripting interface not available: no session bus (") + bus.lastError().message() + QLatin1Char(')'));
        return false;
    }
    auto* interface = new ZRScriptingInterface(parent);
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
    return ZROpenAllURLsInTextCommand({ { QStringLiteral("inText"), inText } }).performDefaultImplementation();
}
