/*
 * Fills a tool button with the qualities a download offers. reload() takes them in the order
 * bestFirst() gives, titles the button with summaryTitle() and builds a menu with one checkable
 * item for each quality. A click writes the choice back to the download and then tells the caller;
 * reload() has to run again for the title to follow.
 */
#include "ZRDownloadQualitiesPopUp.h"
#include "ZRRichMenuAction.h"

#include "ZRCore/ZRLocalization.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <algorithm>

namespace ZRDownloadQualitiesPopUp {

QList<ZRVideoQuality> bestFirst(const QList<ZRVideoQuality>& qualities)
{
    QList<ZRVideoQuality> sorted = qualities;
    std::stable_sort(sorted.begin(), sorted.end());
    std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

QString summaryTitle(const std::optional<ZRVideoQuality>& quality)
{
    if (!quality)
        return QString();
    QStringList parts { ZRVideoQuality::stringValue(quality->format) };
    // A width of 0 leaves the size out, so such a video is titled by its format alone.
    if (quality->width >= 1)
        parts << QStringLiteral("%1x%2").arg(quality->width).arg(quality->height);
    if (quality->isAudioOnly() && quality->bitrate >= 1)
        parts << QStringLiteral("%1kbit").arg(quality->bitrate);
    return parts.join(QStringLiteral(" - "));
}

void reload(QToolButton& popUp, ZRDownloader& downloader, std::function<void()> selected)
{
    if (QMenu* old = popUp.menu()) {
        popUp.setMenu(nullptr);
        // Not deleted at once: `selected` may call reload() from inside a click on this very menu.
        old->deleteLater();
    }
    const QList<ZRVideoQuality> qualities = bestFirst(downloader.qualities());
    if (qualities.isEmpty()) {
        popUp.setText(Localized("Loading..."));
        popUp.setEnabled(false);
        return;
    }
    popUp.setEnabled(downloader.state() == ZRDownloader::State::WaitingToStart);
    popUp.setText(summaryTitle(downloader.selectedQuality()));
    popUp.setToolTip(popUp.text());   // the title may be elided
    auto* menu = new QMenu(&popUp);
    const QPointer<ZRDownloader> bound = &downloader;
    for (const ZRVideoQuality& quality : qualities) {
        auto* item = new ZRRichMenuAction(quality.titleParts, menu);
        item->setCheckable(true);
        // Without a selected quality the comparison is false and no item is checked.
        item->setChecked(quality == downloader.selectedQuality());
        // The connection ends with the menu, and `bound` turns null if the download goes first.
        QObject::connect(item, &QAction::triggered, menu, [bound, quality, selected] {
            if (!bound || bound->state() != ZRDownloader::State::WaitingToStart)
                return;
            bound->setSelectedQuality(quality);
            if (selected)
                selected();
        });
        menu->addAction(item);
    }
    popUp.setMenu(menu);
}

} // namespace ZRDownloadQualitiesPopUp
