/*
 * Builds one row widget per arranged result and keeps the rows in step with the controller. A
 * change of the arranged results rebuilds the whole list, while progress of leaving results only
 * shrinks the rows already there. Both work from the snapshot and natural heights taken at the
 * last rebuild, so a row number means the same in all three.
 */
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
    connect(controller, &ZRUGELinksController::leavingProgressed, this, &ZRUGEResultsList::closeUpLeavingRows);
    rebuild();
}

void ZRUGEResultsList::rebuild()
{
    // The old rows go with their entries, so a row's captured index cannot outlive the arrangement
    // it was made for.
    clear();
    m_rowHeights.clear();
    m_shown = m_controller->arrangedObjects();
    const QList<ZRUGELinksController::Item>& arranged = m_shown;
    for (int index = 0; index < arranged.size(); ++index) {
        // The owner's callback is looked up at swipe time, so it may be set after the constructor
        // has already built rows.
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
        // At least 48 pixels: a hint of 36 gives 48, one of 60 stays 60.
        m_rowHeights.append(qMax(48, row->sizeHint().height()));
        entry->setSizeHint(QSize(0, m_rowHeights.last()));
        setItemWidget(entry, row);
    }
    // Without this, a rebuild while a result is leaving would show its row at full height again.
    closeUpLeavingRows();
}

void ZRUGEResultsList::closeUpLeavingRows()
{
    for (int index = 0; index < m_shown.size() && index < count(); ++index) {
        if (!m_controller->isLeaving(m_shown.at(index)))
            continue;
        // Worked out from the natural height, not the current one, so repeated calls do not
        // compound: 60 at a fraction of 0.25 gives 45, at 1 gives 0.
        item(index)->setSizeHint(QSize(0, int(m_rowHeights.at(index) * (1 - m_controller->leavingFraction(m_shown.at(index))))));
        if (ZRUGEResultRowView* row = rowView(index))
            row->setEnabled(false);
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
