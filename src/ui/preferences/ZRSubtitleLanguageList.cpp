/*
 * Lets the user edit an ordered list of strings with add, remove and move buttons and a context
 * menu. The string list model is the sole store: languages reads it, setLanguages replaces it, and
 * the row methods change it and move the current row along. Changes of the model or of the current
 * row lead to updateButtons, so the row methods need not touch the buttons themselves.
 */
#include "ZRSubtitleLanguageList.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLocalizationCenter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

ZRSubtitleLanguageList::ZRSubtitleLanguageList(QWidget* parent)
    : QWidget(parent)
    , m_model(new QStringListModel(this))
    , m_view(new QListView(this))
{
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setMinimumHeight(90);

    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(Localized("Add"));
    m_remove = new QPushButton(QStringLiteral("−"), this);
    m_remove->setToolTip(Localized("Remove"));
    m_up = new QPushButton(Localized("Move Up"), this);
    m_down = new QPushButton(Localized("Move Down"), this);
    // Makes the two one-character buttons nearly square by deriving their width from their height.
    for (QPushButton* button : { add, m_remove })
        button->setFixedWidth(button->sizeHint().height() + 8);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &ZRSubtitleLanguageList::addRow);
    // The row is looked up at the moment of the click. With nothing selected it is -1, which
    // removeRow and moveRow ignore.
    connect(m_remove, &QPushButton::clicked, this, [this] { removeRow(selectedRow()); });
    connect(m_up, &QPushButton::clicked, this, [this] { moveRow(selectedRow(), -1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveRow(selectedRow(), 1); });
    connect(m_view, &QListView::customContextMenuRequested, this, &ZRSubtitleLanguageList::showRowMenu);
    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ZRSubtitleLanguageList::updateButtons);
    // The number of rows affects the buttons even when the current row stays put: a row added
    // below the last one makes Move Down possible.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(m_model, signal, this, &ZRSubtitleLanguageList::updateButtons);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &ZRSubtitleLanguageList::updateButtons);
    // A reset clears the current row without sending currentChanged, so it needs a connection of
    // its own.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ZRSubtitleLanguageList::updateButtons);
    updateButtons();
}

QString ZRSubtitleLanguageList::newLanguage()
{
    return ZRLocalizationCenter::shared().localizationIdentifier(QCoreApplication::applicationName());
}

QStringList ZRSubtitleLanguageList::languages() const { return m_model->stringList(); }

// Resets the model, so the selection is lost and the row buttons turn off until a row is chosen
// again.
void ZRSubtitleLanguageList::setLanguages(const QStringList& languages) { m_model->setStringList(languages); }

void ZRSubtitleLanguageList::addRow()
{
    // The count before the insertion is the index of the new row: with three rows it is 3.
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    const QModelIndex index = m_model->index(row);
    m_model->setData(index, newLanguage());
    m_view->setCurrentIndex(index);
    // An editor is opened only in a visible list; in a hidden one the row is just added and made
    // current.
    if (m_view->isVisible())
        m_view->edit(index);
}

void ZRSubtitleLanguageList::removeRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        m_model->removeRows(row, 1);
}

// Moving row 1 down gives target 2 and destination 3, since the row itself still counts; moving it
// up gives target 0 and destination 0. Destination 2 would mean its present place, and the model
// would refuse the move.
void ZRSubtitleLanguageList::moveRow(int row, int offset)
{
    const int target = row + offset;
    if (row < 0 || row >= m_model->rowCount() || target < 0 || target >= m_model->rowCount())
        return;
    // moveRows takes the place before which the row lands.
    m_model->moveRows(QModelIndex(), row, 1, QModelIndex(), offset > 0 ? target + 1 : target);
    // The selection follows the moved row, so repeated clicks carry the same row further.
    m_view->setCurrentIndex(m_model->index(target));
}

int ZRSubtitleLanguageList::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// With three rows and row 2 current, Move Up is on and Move Down is off, as 2 + 1 is not below 3.
// With no current row, -1 turns all three off.
void ZRSubtitleLanguageList::updateButtons()
{
    const int row = selectedRow();
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_model->rowCount());
}

void ZRSubtitleLanguageList::showRowMenu(const QPoint& position)
{
    // The menu acts on the row under the pointer, which need not be the selected one; empty space
    // below the rows gets no menu.
    const QModelIndex index = m_view->indexAt(position);
    if (!index.isValid())
        return;
    QMenu menu;
    menu.addAction(Localized("Remove"), this, [this, row = index.row()] { removeRow(row); });
    menu.exec(m_view->viewport()->mapToGlobal(position));
}
