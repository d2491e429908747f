/*
 * Turns notification requests into desktop notifications and carries the answers back to the
 * application. A request first passes the presentation handler, then takes its buttons from the
 * category registered under its category identifier. The id the service returns links the two
 * directions: it keys the user information that the response handler gets when the answer arrives.
 * Categories and handlers have to be set before the requests that rely on them are added.
 */
#include "ZRDownloadNotificationCenter.h"

#include "Platform/DesktopNotifications.h"

QString ZRDownloadNotificationCenter::defaultActionIdentifier() { return Platform::DesktopNotifications::defaultActionKey(); }

ZRDownloadNotificationCenter& ZRDownloadNotificationCenter::current()
{
    static ZRDownloadNotificationCenter center;
    return center;
}

void ZRDownloadNotificationCenter::setNotificationCategories(const QList<ZRNotificationCategory>& categories)
{
    m_categories = categories;
}

std::optional<ZRNotificationCategory> ZRDownloadNotificationCenter::category(const QString& identifier) const
{
    for (const ZRNotificationCategory& category : m_categories) {
        if (category.identifier == identifier)
            return category;
    }
    return std::nullopt;
}

void ZRDownloadNotificationCenter::setHandlers(ResponseHandler response, PresentationHandler presentation)
{
    m_response = std::move(response);
    m_presentation = std::move(presentation);
    Platform::DesktopNotifications::shared().setActionHandler(
        [this](quint32 notificationId, const QString& actionKey) { receive(notificationId, actionKey); });
}

std::optional<QString> ZRDownloadNotificationCenter::add(const ZRNotificationRequest& request)
{
    Platform::DesktopNotifications& desktop = Platform::DesktopNotifications::shared();
    if (m_presentation && !m_presentation(request.userInfo)) {
        // Held back, it still replaces an earlier one, which would otherwise stay outdated on screen.
        if (const auto earlier = m_idsByIdentifier.constFind(request.identifier); earlier != m_idsByIdentifier.cend()) {
            desktop.close(*earlier);
            m_userInfo.remove(*earlier);
            m_idsByIdentifier.erase(earlier);
        }
        return std::nullopt;
    }

    Platform::DesktopNotification notification;
    notification.identifier = request.identifier;
    notification.title = request.title;
    notification.body = request.subtitle;
    // An unregistered category is no error; the notification then has no buttons. A category with
    // the actions Show and Retry yields three entries: the default action titled Show, then Show,
    // then Retry.
    if (const std::optional<ZRNotificationCategory> category = this->category(request.categoryIdentifier)) {
        // A click on the notification is answered like its first button; servers show no label for it.
        if (!category->actions.isEmpty())
            notification.actions.append({ defaultActionIdentifier(), category->actions.first().title });
        for (const ZRNotificationAction& action : category->actions)
            notification.actions.append({ action.identifier, action.title });
    }
    const std::optional<quint32> id = desktop.show(notification);
    if (!id)
        return QStringLiteral("no notification service answered");
    m_userInfo.insert(*id, request.userInfo);
    // Requests with an empty identifier would otherwise share one key, and holding one back would
    // close another's notification.
    if (!request.identifier.isEmpty())
        m_idsByIdentifier.insert(request.identifier, *id);
    return std::nullopt;
}

void ZRDownloadNotificationCenter::receive(quint32 notificationId, const QString& actionKey)
{
    // An id with no entry yields an empty map, so the response handler has to cope with missing
    // keys.
    if (m_response)
        m_response(actionKey, m_userInfo.value(notificationId));
}
