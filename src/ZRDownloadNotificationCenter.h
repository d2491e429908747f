#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// A button of a notification.
struct ZRNotificationAction {
    QString identifier;
    QString title;
};

// The buttons that notifications of one kind offer, and how a group of them is summed up.
struct ZRNotificationCategory {
    QString identifier;
    QList<ZRNotificationAction> actions;
    QString summaryFormat;
};

// One notification to deliver at once; a later request with the same identifier takes its place.
struct ZRNotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString categoryIdentifier;
    QVariantMap userInfo;
};

// The application's notifications over the desktop's notification service. The user information
// of a request never leaves the process: an answer from the desktop carries only the notification's
// id and the chosen action, and is matched to the user information kept here.
class ZRDownloadNotificationCenter {
public:
    // The action of a click on the notification itself.
    static QString defaultActionIdentifier();

    static ZRDownloadNotificationCenter& current();

    void setNotificationCategories(const QList<ZRNotificationCategory>& categories);
    std::optional<ZRNotificationCategory> category(const QString& identifier) const;

    // The answer to a notification: the chosen action and the request's user information.
    using ResponseHandler = std::function<void(const QString& actionIdentifier, const QVariantMap& userInfo)>;
    // Whether a request is shown now, asked as each one is added.
    using PresentationHandler = std::function<bool(const QVariantMap& userInfo)>;
    // Also makes the current desktop service report its answers here.
    void setHandlers(ResponseHandler response, PresentationHandler presentation);

    // Nullopt once delivered, or held back by the presentation handler; else why it could not be.
    std::optional<QString> add(const ZRNotificationRequest& request);

private:
    void receive(quint32 notificationId, const QString& actionKey);

    QList<ZRNotificationCategory> m_categories;
    ResponseHandler m_response;
    PresentationHandler m_presentation;
    QHash<quint32, QVariantMap> m_userInfo;
    QHash<QString, quint32> m_idsByIdentifier;
};
