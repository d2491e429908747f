/*
 * Builds notices that carry their picture as a ready icon or as a symbol name.
 * confirmationMessage() goes through withSystemImage(), which leaves the icon null, so the symbol
 * is looked up in the theme only when image() is called.
 */
#include "ZRCoreUI/ZRSystemNotification.h"

#include "ZRCoreUI/ZRSystemImage.h"

ZRSystemNotification::ZRSystemNotification(const QIcon& icon, const QString& message, const std::optional<QString>& subtitle,
                                           const QString& identifier)
    : icon(icon)
    , message(message)
    , subtitle(subtitle)
    , identifier(identifier)
{
}

ZRSystemNotification ZRSystemNotification::withSystemImage(const QString& systemImageName, const QString& message,
                                                           const std::optional<QString>& subtitle, const QString& identifier)
{
    ZRSystemNotification notification({}, message, subtitle, identifier);
    notification.systemImageName = systemImageName;
    return notification;
}

ZRSystemNotification ZRSystemNotification::confirmationMessage(const QString& message, const std::optional<QString>& subtitle,
                                                               const QString& identifier)
{
    return withSystemImage(QStringLiteral("checkmark.circle"), message, subtitle, identifier);
}

// A non-null icon wins even if a symbol name is set too; with neither, the result is a null icon.
QIcon ZRSystemNotification::image() const { return icon.isNull() ? ZRSystemImage::icon(systemImageName) : icon; }
