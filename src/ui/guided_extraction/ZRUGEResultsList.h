#pragma once

#include <QListWidget>

class ZRUGELinksController;
class ZRUGEDownloadActionsCellView;
class ZRUGEDownloadInfoCellView;

// One view of the results list (the sidebar's or the links popover's): a row per arranged
// result, each an info cell and an actions cell. Rows cannot be selected.
class ZRUGEResultsList : public QListWidget {
    Q_OBJECT
public:
    explicit ZRUGEResultsList(ZRUGELinksController* controller, QWidget* parent = nullptr);

    ZRUGEDownloadInfoCellView* infoCell(int row) const;
    ZRUGEDownloadActionsCellView* actionsCell(int row) const;

private:
    void rebuild();
    ZRUGELinksController* m_controller;
};
