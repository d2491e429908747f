#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

struct ZRNotification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// Posts and observes notifications by their exact names. Observers are held weakly:
// an observer that is destroyed stops receiving without being removed.
class ZRNotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ZRNotification&)>;

    static ZRNotificationCenter& defaultCenter();

    // `object`, when given, limits delivery to notifications posted with that object.
    void addObserver(const QObject* observer, const QString& name, Handler handler, const QObject* object = nullptr);
    // Removes the observer's registrations for `name`, or all of them when `name` is empty.
    void removeObserver(const QObject* observer, const QString& name = {});

    // Delivers synchronously, in registration order.
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Registration {
        QPointer<const QObject> observer;
        QString name;
        QPointer<const QObject> object;
        bool filtersByObject = false;
        Handler handler;
        quint64 id = 0;
    };
    std::vector<Registration> m_registrations;
    quint64 m_nextId = 1;
};
