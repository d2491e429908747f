#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;

// The History settings pane: whether links already in the download history are skipped, and
// clearing that history or the built-in browser's history of pages, each after a confirmation.
class ZRHistoryPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRHistoryPreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRHistoryPreferencesViewController"); }
    void loadPreferences() override;

    // Each asks first; only "Clear" empties the history.
    void clearDownloadHistory();
    void clearUserGuidedExtractionHistory();

private:
    QCheckBox* _skipDuplicatesButton = nullptr;
};
