#include "ZRDownloadQualitiesPopUp.h"
#include "ZRRichMenuAction.h"

#include "ZRCore/ZRLocalization.h"

#include <QComboBox>
#include <QListView>
#include <QPointer>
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
    if (quality->width >= 1)
        parts << QStringLiteral("%1x%2").arg(quality->width).arg(quality->height);
    if (quality->isAudioOnly() && quality->bitrate >= 1)
        parts << QStringLiteral("%1kbit").arg(quality->bitrate);
    return parts.join(QStringLiteral(" - "));
}

void reload(QComboBox& popUp, ZRDownloader& downloader, std::function<void()> selected)
{
    QObject::disconnect(&popUp, &QComboBox::activated, nullptr, nullptr);
    popUp.clear();
    const QList<ZRVideoQuality> qualities = bestFirst(downloader.qualities());
    if (qualities.isEmpty()) {
        popUp.addItem(Localized("Loading..."));
        popUp.setEnabled(false);
        return;
    }
    popUp.setEnabled(downloader.state() == ZRDownloader::State::WaitingToStart);
    // The first entry is the pop-up's title, not a choice.
    popUp.addItem(summaryTitle(downloader.selectedQuality()));
    if (auto* list = qobject_cast<QListView*>(popUp.view()))
        list->setRowHidden(0, true);
    for (const ZRVideoQuality& quality : qualities) {
        popUp.addItem(ZRRichMenuAction::plainTitle(quality.titleParts));
        popUp.setItemData(popUp.count() - 1, quality == downloader.selectedQuality() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    popUp.setCurrentIndex(0);
    const QPointer<ZRDownloader> bound = &downloader;
    QObject::connect(&popUp, &QComboBox::activated, &popUp, [&popUp, bound, qualities, selected](int index) {
        popUp.setCurrentIndex(0);
        if (!bound || index < 1 || index > qualities.size() || bound->state() != ZRDownloader::State::WaitingToStart)
            return;
        bound->setSelectedQuality(qualities[index - 1]);
        if (selected)
            selected();
    });
}

} // namespace ZRDownloadQualitiesPopUp
