#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// The scripting commands on the session bus as com.maroveld.Trovik at /com/maroveld/Trovik.
class ZRScriptingInterface : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.maroveld.Trovik")
public:
    static inline const QString serviceName = QStringLiteral("com.maroveld.Trovik");
    static inline const QString objectPath = QStringLiteral("/com/maroveld/Trovik");
    using QObject::QObject;

    // Publishes a new interface owned by parent; false (logged) when the bus is absent or the
    // name is taken. Never fatal: the application works without scripting.
    static bool registerOn(QDBusConnection bus, QObject* parent);

public Q_SLOTS:
    Q_SCRIPTABLE int Start();
    Q_SCRIPTABLE int OpenAllURLsInText(const QString& inText);
};
