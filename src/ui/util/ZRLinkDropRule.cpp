/*
 * Answers copy or ignore for a drag from what its data offers.
 */
#include "ui/util/ZRLinkDropRule.h"

#include <QMimeData>
#include <QUrl>

QStringList ZRLinkDropRule::pasteboardTypes()
{
    return { QStringLiteral("text/plain"), QStringLiteral("text/uri-list") };
}

Qt::DropAction ZRLinkDropRule::dragOperation(const QMimeData* data)
{
    if (!data || data->formats().isEmpty())
        return Qt::IgnoreAction;
    // Plain text is accepted on its format alone; whether it contains a link is not looked at
    // here.
    if (data->hasFormat(QStringLiteral("text/plain")))
        return Qt::CopyAction;
    const QList<QUrl> urls = data->urls();
    const bool hasReadableURL = !urls.isEmpty() && urls.constFirst().isValid() && !urls.constFirst().isEmpty();
    return hasReadableURL ? Qt::CopyAction : Qt::IgnoreAction;
}
