/*
 * Shows the address field's suggestions in a borderless window under the field and tracks which
 * one is selected. reload() fills the model and m_items in the same order, so a row number means
 * the same entry in both, then selects the first row and fits the window to the rows. Arrow keys
 * and hovering move the selection, which selectedItem() reads, while a click hands its entry to
 * selectionHandler. setParentView comes before the first window() call, because the frame takes
 * its parent there, and it also watches the browser window so that the list follows it.
 */
#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItemsController.h"

#include "ui/util/ZRCustomTextItemDelegate.h"

#include <QAccessible>
#include <QBitmap>
#include <QFrame>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

namespace {
// An empty string under this role marks the typed row, which the delegate draws as a single line.
constexpr int urlRole = Qt::UserRole;
constexpr int cornerRadius = 4;
constexpr int textInset = 10;

// Title above, address below in a smaller, quieter font; the typed row has its one line.
class HistoryItemDelegate : public ZRCustomTextItemDelegate {
public:
    using ZRCustomTextItemDelegate::ZRCustomTextItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        paintBackground(painter, option, index);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const QRect area = option.rect.adjusted(textInset, 0, -textInset, 0);
        const QString url = index.data(urlRole).toString();
        painter->save();
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont font = option.font;
        const QFontMetrics titleMetrics(font);
        if (url.isEmpty()) {
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
        } else {
            // The two lines split the row in half with 3 pixels free above and below. In a row 40
            // high, the title takes 17 pixels from 3 and the address 17 pixels from 20, which
            // leaves the last 3 empty.
            const QRect top(area.left(), area.top() + 3, area.width(), area.height() / 2 - 3);
            const QRect bottom(area.left(), area.top() + area.height() / 2, area.width(), area.height() / 2 - 3);
            painter->drawText(top, Qt::AlignVCenter | Qt::AlignLeft, titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, top.width()));
            font.setPointSizeF(font.pointSizeF() * 0.85);
            painter->setFont(font);
            QColor quieter = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
            quieter.setAlpha(170);
            painter->setPen(quieter);
            // Measured with the reduced font, not titleMetrics. Eliding in the middle keeps both
            // the host and the end of a long address readable.
            painter->drawText(bottom, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(url, Qt::ElideMiddle, bottom.width()));
        }
        painter->restore();
    }
};

// Hovering a row selects it, so the row under the pointer is the one Return takes.
class MouseMovementSelectingTableView : public QListView {
public:
    using QListView::QListView;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Off the rows, indexAt gives an invalid index whose row is -1, so the selection stays
        // where it was.
        const int row = indexAt(event->position().toPoint()).row();
        if (row >= 0 && row < model()->rowCount())
            setCurrentIndex(model()->index(row, 0));
        QListView::mouseMoveEvent(event);
    }
};
} // namespace

ZRUGEAddressFieldHistoryItemsController::ZRUGEAddressFieldHistoryItemsController(QObject* parent)
    : QObject(parent)
    , m_model(new QStandardItemModel(this))
{
}

ZRUGEAddressFieldHistoryItemsController::~ZRUGEAddressFieldHistoryItemsController() { delete m_window; }

QWidget* ZRUGEAddressFieldHistoryItemsController::window()
{
    if (m_window)
        return m_window;
    // A tool tip's kind of window: above the browser, never active, never holding the focus.
    auto* frame = new QFrame(m_parentView, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    frame->setFrameShape(QFrame::Box);
    frame->setForegroundRole(QPalette::Mid);
    m_window = frame;
    m_window->setObjectName(QStringLiteral("addressSuggestions"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAutoFillBackground(true);
    m_window->setBackgroundRole(QPalette::Base);
    m_tableView = new MouseMovementSelectingTableView(m_window);
    // The model is set before the selectionModel() connection below, because setModel gives the
    // view a new selection model and a connection to the earlier one would hear nothing.
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new HistoryItemDelegate(m_tableView));
    // A click on a row must not take the focus from the address field, since losing it ends the
    // suggesting and hides the list.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held, and hovering would select
    // nothing.
    m_tableView->setMouseTracking(true);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSpacing(intercellSpacing);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setAccessibleName(Localized("Address Bar"));
    connect(m_tableView, &QListView::clicked, this, [this](const QModelIndex& index) { _select(index.row()); });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ZRUGEAddressFieldHistoryItemsController::_postAccessibilityNotification);
    return m_window;
}

void ZRUGEAddressFieldHistoryItemsController::showWindow()
{
    window()->show();
    m_window->raise();
    // Repeated here because a selection made by reload() while the window was still hidden is not
    // announced.
    _postAccessibilityNotification();
}

void ZRUGEAddressFieldHistoryItemsController::orderOut()
{
    if (m_window && m_window->isVisible())
        m_window->hide();
}

bool ZRUGEAddressFieldHistoryItemsController::isShown() const { return m_window && m_window->isVisible(); }

void ZRUGEAddressFieldHistoryItemsController::setParentView(QWidget* view)
{
    // The filter leaves the previous window first, so a field that moved to another window is
    // followed only there. A null view just ends the watching.
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_parentView = view;
    m_observedWindow = view ? view->window() : nullptr;
    if (m_observedWindow)
        m_observedWindow->installEventFilter(this);
}

bool ZRUGEAddressFieldHistoryItemsController::eventFilter(QObject* watched, QEvent* event)
{
    // A child window here does not follow its parent by itself.
    if (watched == m_observedWindow && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        _reposition();
    // The event is only observed; the browser window still handles its own move or resize.
    return QObject::eventFilter(watched, event);
}

void ZRUGEAddressFieldHistoryItemsController::reload(const QList<ZRUGEAddressFieldHistoryItem>& items)
{
    // Makes the list view if needed, since selectRow and _reposition below use it without a check.
    window();
    m_items = items;
    m_model->clear();
    for (const ZRUGEAddressFieldHistoryItem& item : items) {
        auto* row = new QStandardItem(item.pageTitle());
        row->setData(item.urlString(), urlRole);
        row->setData(QSize(0, rowHeight(item)), Qt::SizeHintRole);
        row->setToolTip(item.urlString());
        row->setEditable(false);
        m_model->appendRow(row);
    }
    // After typing, row 0 is the typed text. Its address is empty, so Return leaves the field's
    // text as it is and opens that.
    if (!items.isEmpty())
        selectRow(0);
    _reposition();
}

void ZRUGEAddressFieldHistoryItemsController::selectRow(int row)
{
    // Sets the current index and the selection together, so later hovering and arrow keys start
    // from the same row. The caller keeps the row in range and makes sure the list view exists.
    m_tableView->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

std::optional<int> ZRUGEAddressFieldHistoryItemsController::selectedRow() const
{
    // The list view is made together with the window, so before that there is no selection to ask
    // for.
    if (!m_window)
        return std::nullopt;
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return std::min_element(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); })->row();
}

std::optional<ZRUGEAddressFieldHistoryItem> ZRUGEAddressFieldHistoryItemsController::selectedItem() const
{
    const std::optional<int> row = selectedRow();
    if (!row || *row >= m_items.size())
        return std::nullopt;
    return m_items[*row];
}

void ZRUGEAddressFieldHistoryItemsController::selectNext()
{
    if (m_items.isEmpty())
        return;
    // The selection stops at the end instead of wrapping: with three rows, row 2 stays selected.
    // With nothing selected, Down starts at row 0.
    const std::optional<int> row = selectedRow();
    if (!row)
        selectRow(0);
    else if (*row < m_items.size() - 1)
        selectRow(*row + 1);
}

void ZRUGEAddressFieldHistoryItemsController::selectPrevious()
{
    if (m_items.isEmpty())
        return;
    // With nothing selected, Up starts from the bottom, which is row 2 of three; at row 0 it stays
    // there.
    const std::optional<int> row = selectedRow();
    if (!row)
        selectRow(int(m_items.size()) - 1);
    else if (*row > 0)
        selectRow(*row - 1);
}

void ZRUGEAddressFieldHistoryItemsController::_select(int row)
{
    // The address field's handler calls reload() with an empty list, which replaces m_items during
    // this call. It works on its own copy of the entry by then.
    if (row >= 0 && row < m_items.size() && selectionHandler)
        selectionHandler(m_items[row]);
}

void ZRUGEAddressFieldHistoryItemsController::_postAccessibilityNotification()
{
    // Qt has no announcements; the selected row becoming the focus is what a screen reader reads.
    const std::optional<int> row = selectedRow();
    // A hidden list stays silent, so rows filled in before the window shows are not read out.
    if (!row || !m_window || !m_window->isVisible())
        return;
    QAccessibleEvent event(m_tableView, QAccessible::Focus);
    event.setChild(*row);
    QAccessible::updateAccessibility(&event);
}

void ZRUGEAddressFieldHistoryItemsController::_reposition()
{
    if (!m_window || !m_parentView)
        return;
    const int h = height(int(m_items.size()));
    const int w = m_parentView->width();
    int rowsHeight = 0;
    for (const ZRUGEAddressFieldHistoryItem& item : std::as_const(m_items))
        rowsHeight += rowHeight(item) + intercellSpacing;
    // Each row added one spacing, but gaps lie only between rows, so the last one comes off:
    // heights of 30 and 40 with a spacing of 2 add up to 74 and give 72. With no rows the result
    // would be negative and is held at 0. The list is inset by one pixel on either side, leaving
    // room for the frame's outline.
    m_tableView->setGeometry(1, topMargin, std::max(0, w - 2), std::max(0, rowsHeight - intercellSpacing));
    // A bitmap without width or height cannot be painted on, so the mask is skipped for an empty
    // size.
    if (w > 0 && h > 0) {
        QBitmap mask(w, h);
        mask.fill(Qt::color0);
        QPainter painter(&mask);
        // The mask has one bit per pixel, so a pixel is either inside the rounded window or cut
        // away, with no soft edge.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::color1);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(0, 0, w, h), cornerRadius, cornerRadius);
        painter.end();
        m_window->setMask(mask);
    }
    // The frame is a top-level window and is placed in screen coordinates. The point at x 0 and y
    // equal to the field's height puts it directly below the field, at the field's width.
    m_window->setGeometry(QRect(m_parentView->mapToGlobal(QPoint(0, m_parentView->height())), QSize(w, h)));
    m_window->update();
}
