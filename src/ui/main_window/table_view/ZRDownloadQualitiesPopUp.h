#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QList>

class QComboBox;

// The row's quality pop-up: a summary of the selected quality on top, then the download's
// qualities best first. Offered only while the download waits to start.
namespace ZRDownloadQualitiesPopUp {

// The engine's order, best first; equal ones in the reverse of the engine's order.
QList<ZRVideoQuality> bestFirst(const QList<ZRVideoQuality>& qualities);
// "MP4 - 1920x1080", "M4A - 128kbit"; empty without a quality.
QString summaryTitle(const std::optional<ZRVideoQuality>& quality);
// Rebuilds `popUp` from the download; choosing an item selects its quality and runs `selected`.
void reload(QComboBox& popUp, ZRDownloader& downloader, std::function<void()> selected);

} // namespace ZRDownloadQualitiesPopUp
