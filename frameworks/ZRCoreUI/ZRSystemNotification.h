#pragma once

#include <QIcon>
#include <QString>
#include <optional>

// A short notice floating over the screen: a picture, a message and an optional subtitle.
// Notices with the same identifier stand for one another.
struct ZRSystemNotification {
    QIcon icon;
    QString systemImageName; // used when icon is null
    QString message;
    std::optional<QString> subtitle;
    QString identifier;

    ZRSystemNotification() = default;
    ZRSystemNotification(const QIcon& icon, const QString& message, const std::optional<QString>& subtitle, const QString& identifier);

    static ZRSystemNotification withSystemImage(const QString& systemImageName, const QString& message,
                                                const std::optional<QString>& subtitle, const QString& identifier);
    // A confirmation of something done ("Copied", "Done"), with a check mark.
    static ZRSystemNotification confirmationMessage(const QString& message, const std::optional<QString>& subtitle,
                                                    const QString& identifier);

    // The picture to draw: the icon, else the system symbol.
    QIcon image() const;
};
