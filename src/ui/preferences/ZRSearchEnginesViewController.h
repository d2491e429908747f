#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QTableView;

// The Search Engines settings pane: the engine's search engines in its order, each with whether the
// link search uses it and its search address. The rows are the engine's objects; every edit goes to
// the engine at once and the pane keeps no copy.
class ZRSearchEnginesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRSearchEnginesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRSearchEnginesViewController"); }
    bool supportsDynamicSize() const override { return true; }

    QTableView* tableView() const { return _tableView; }

    // The columns of the table.
    enum Column { Enabled, Name, Address, Status };

private:
    QTableView* _tableView = nullptr;
};
