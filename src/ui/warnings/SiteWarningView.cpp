#include "ui/warnings/SiteWarningView.h"

namespace {
QList<QList<QUrl>>& requests()
{
    static QList<QList<QUrl>> list;
    return list;
}
} // namespace

void SiteWarningView::showIfNecessary(const QList<QUrl>& links) { requests().append(links); }

QList<QList<QUrl>> SiteWarningView::requestedLinks() { return requests(); }

void SiteWarningView::clearRequestedLinks() { requests().clear(); }
