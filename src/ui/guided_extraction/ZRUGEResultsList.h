#pragma once

#include "ui/guided_extraction/ZRUGEResultRowView.h"

#include <QListWidget>
#include <functional>

class ZRUGELinksController;
class ZRUGEDownloadActionsCellView;
class ZRUGEDownloadInfoCellView;

// One view of the results list (the sidebar's or the links popover's): a row per arranged
// result, each an info cell and an actions cell. Rows cannot be selected; a swipe over a row
// shows the actions the list's owner offers for it.
class ZRUGEResultsList : public QListWidget {
    Q_OBJECT
public:
    explicit ZRUGEResultsList(ZRUGELinksController* controller, QWidget* parent = nullptr);

    ZRUGEDownloadInfoCellView* infoCell(int row) const;
    ZRUGEDownloadActionsCellView* actionsCell(int row) const;
    ZRUGEResultRowView* rowView(int row) const;

    // The actions a swipe reveals on the row at `row` of the arranged results.
    using RowActions = std::function<QList<ZRUGERowAction>(int row, ZRUGERowEdge edge)>;
    void setRowActions(RowActions rowActions) { m_rowActions = std::move(rowActions); }

private:
    void rebuild();
    // Leaving results' rows close up and take no more clicks.
    void closeUpLeavingRows();
    ZRUGELinksController* m_controller;
    QList<std::shared_ptr<UGEDownloaderItem>> m_shown;
    QList<int> m_rowHeights;
    RowActions m_rowActions;
};
