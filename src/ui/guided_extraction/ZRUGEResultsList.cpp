#include "ui/guided_extraction/ZRUGEResultsList.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"
#include "ui/guided_extraction/ZRUGELinksController.h"

#include <QHBoxLayout>

ZRUGEResultsList::ZRUGEResultsList(ZRUGELinksController* controller, QWidget* parent)
    : QListWidget(parent)
    , m_controller(controller)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(Localized("Results Table View"));
    connect(controller, &ZRUGELinksController::arrangedObjectsChanged, this, &ZRUGEResultsList::rebuild);
    rebuild();
}

void ZRUGEResultsList::rebuild()
{
    clear();
    for (const auto& result : m_controller->arrangedObjects()) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* info = new ZRUGEDownloadInfoCellView(row);
        info->setObjectValue(result);
        auto* actions = new ZRUGEDownloadActionsCellView(row);
        actions->setObjectValue(result);
        layout->addWidget(info, 1);
        layout->addWidget(actions);
        auto* entry = new QListWidgetItem(this);
        entry->setFlags(Qt::ItemIsEnabled);
        entry->setSizeHint(QSize(0, qMax(48, row->sizeHint().height())));
        setItemWidget(entry, row);
    }
}

ZRUGEDownloadInfoCellView* ZRUGEResultsList::infoCell(int row) const
{
    QWidget* widget = itemWidget(item(row));
    return widget ? widget->findChild<ZRUGEDownloadInfoCellView*>() : nullptr;
}

ZRUGEDownloadActionsCellView* ZRUGEResultsList::actionsCell(int row) const
{
    QWidget* widget = itemWidget(item(row));
    return widget ? widget->findChild<ZRUGEDownloadActionsCellView*>() : nullptr;
}
