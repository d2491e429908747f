/*
 * Keeps registrations in one vector and calls the matching handlers on the posting thread before
 * post returns. Each registration gets a rising id, by which a delivery finds it again after
 * handlers have changed the vector. Nothing here locks, so calls from several threads must not
 * overlap.
 */
#include "ZRCore/ZRNotificationCenter.h"

#include <algorithm>

ZRNotificationCenter& ZRNotificationCenter::defaultCenter()
{
    static ZRNotificationCenter* center = new ZRNotificationCenter;
    return *center;
}

void ZRNotificationCenter::addObserver(const QObject* observer, const QString& name, Handler handler, const QObject* object)
{
    Registration registration;
    registration.observer = observer;
    registration.name = name;
    registration.object = object;
    // Kept apart from the pointer, which turns null when the object is destroyed and would then
    // look like a registration without a filter.
    registration.filtersByObject = object != nullptr;
    registration.handler = std::move(handler);
    registration.id = m_nextId++;
    m_registrations.push_back(std::move(registration));
}

void ZRNotificationCenter::removeObserver(const QObject* observer, const QString& name)
{
    std::erase_if(m_registrations, [&](const Registration& registration) {
        return registration.observer == observer && (name.isEmpty() || registration.name == name);
    });
}

void ZRNotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    std::erase_if(m_registrations, [](const Registration& registration) { return registration.observer.isNull(); });
    // Handlers may add or remove observers while we deliver, so deliver from a snapshot of ids.
    std::vector<quint64> ids;
    for (const Registration& registration : m_registrations)
        if (registration.name == name)
            ids.push_back(registration.id);
    const ZRNotification notification { name, object, userInfo };
    for (quint64 id : ids) {
        auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                  [id](const Registration& registration) { return registration.id == id; });
        // An earlier handler may have removed this registration or destroyed its observer.
        // Observers added during the delivery are not in the snapshot and wait for the next post.
        if (found == m_registrations.end() || found->observer.isNull())
            continue;
        if (found->filtersByObject && found->object.data() != object)
            continue;
        // Called through a copy, since the handler may change the vector and so move or destroy
        // the stored one while it runs.
        Handler handler = found->handler;
        handler(notification);
    }
}
