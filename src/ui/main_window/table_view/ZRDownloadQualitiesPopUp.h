#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QList>

class QToolButton;

// The row's quality pop-up: a summary of the selected quality on top, then the download's
// qualities best first. Offered only while the download waits to start.
namespace ZRDownloadQualitiesPopUp {

// The engine's order, best first; equal ones in the reverse of the engine's order.
QList<ZRVideoQuality> bestFirst(const QList<ZRVideoQuality>& qualities);
// "MP4 - 1920x1080", "M4A - 128kbit"; empty without a quality.
QString summaryTitle(const std::optional<ZRVideoQuality>& quality);
// Rebuilds `popUp` from the download: the summary as its title, the qualities with their badges
// as its menu. Choosing one selects it, while the download still waits, and runs `selected`.
void reload(QToolButton& popUp, ZRDownloader& downloader, std::function<void()> selected);

} // namespace ZRDownloadQualitiesPopUp
