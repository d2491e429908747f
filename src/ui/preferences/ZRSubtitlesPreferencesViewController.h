#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Subtitles and Audio settings pane; its controls come with the pane's own work.
class ZRSubtitlesPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Subtitles and Audio"); }
    QString standInSummary() const override { return Localized("This pane will hold which subtitles and audio tracks are downloaded."); }
};
