#include "ui/guided_extraction/ZRUGEResultsList.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"
#include "ui/guided_extraction/ZRUGELinksController.h"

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
    const QList<ZRUGELinksController::Item> arranged = m_controller->arrangedObjects();
    for (int index = 0; index < arranged.size(); ++index) {
        auto* row = new ZRUGEResultRowView(arranged.at(index), [this, index](ZRUGERowEdge edge) {
            return m_rowActions ? m_rowActions(index, edge) : QList<ZRUGERowAction>();
        });
        // One row shows its actions at a time.
        connect(row, &ZRUGEResultRowView::actionsRevealed, this, [this, row] {
            for (int other = 0; other < count(); ++other)
                if (ZRUGEResultRowView* shown = rowView(other); shown && shown != row)
                    shown->concealActions();
        });
        auto* entry = new QListWidgetItem(this);
        entry->setFlags(Qt::ItemIsEnabled);
        entry->setSizeHint(QSize(0, qMax(48, row->sizeHint().height())));
        setItemWidget(entry, row);
    }
}

ZRUGEResultRowView* ZRUGEResultsList::rowView(int row) const { return qobject_cast<ZRUGEResultRowView*>(itemWidget(item(row))); }

ZRUGEDownloadInfoCellView* ZRUGEResultsList::infoCell(int row) const
{
    ZRUGEResultRowView* view = rowView(row);
    return view ? view->infoCell() : nullptr;
}

ZRUGEDownloadActionsCellView* ZRUGEResultsList::actionsCell(int row) const
{
    ZRUGEResultRowView* view = rowView(row);
    return view ? view->actionsCell() : nullptr;
}
