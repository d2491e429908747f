#pragma once

#include "ZRTouchBar.h"

#include <QString>
#include <memory>

// Builds the touch bar once and answers its controls: start, pause or stop the queue, choose
// the postprocessing, remove finished downloads, show the history.
class ZRTouchBarController {
public:
    static inline const QString startPauseStopIdentifier = QStringLiteral("StartPauseStop");
    static inline const QString postprocessingIdentifier = QStringLiteral("Postprocessing");
    static inline const QString clearIdentifier = QStringLiteral("Clear");
    static inline const QString historyIdentifier = QStringLiteral("History");

    static ZRTouchBarController& shared();

    // Built on first access and kept; null while the platform has no touch bar.
    ZRTouchBar* touchBar();
    std::unique_ptr<ZRTouchBar::Item> makeItemForIdentifier(const QString& identifier);

    // Selects the segment of the current postprocessing preference, none when it has no segment.
    void updatePostprocessingControl();

    void _startPauseOrStop(const ZRTouchBarControl& sender);
    void _changePostprocessing(const ZRTouchBarControl& sender);
    void _clear();
    void _showHistory();

private:
    std::unique_ptr<ZRTouchBarControl> makePostprocessingControl();

    std::unique_ptr<ZRTouchBar> m_touchBar;
};
