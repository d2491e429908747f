#include "ui/guided_extraction/ZRUGEAddressField.h"

#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItemsController.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <algorithm>

namespace {
// Qt's standard menus name their Paste item in newer versions; older ones only show its shortcut.
bool isPasteAction(const QAction* action)
{
    static const QString shortcut = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return action->objectName() == QLatin1String("edit-paste") || (!shortcut.trimmed().isEmpty() && action->text().endsWith(shortcut));
}
} // namespace

ZRUGEAddressField::ZRUGEAddressField(QWidget* parent)
    : QLineEdit(parent)
{
    setAccessibleName(Localized("Address Bar"));
    // Only edits by the user look for suggestions; the window writing the page's address does not.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_suggesting)
            _refilter();
    });
}

ZRUGEAddressField::~ZRUGEAddressField() = default;

ZRUGEAddressFieldHistoryItemsController* ZRUGEAddressField::itemsController()
{
    if (!m_itemsController) {
        m_itemsController = new ZRUGEAddressFieldHistoryItemsController(this);
        m_itemsController->setParentView(this);
        m_itemsController->selectionHandler = [field = QPointer<ZRUGEAddressField>(this)](const ZRUGEAddressFieldHistoryItem& item) {
            if (field)
                field->_load(item);
        };
    }
    return m_itemsController;
}

void ZRUGEAddressField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    startSuggesting();
}

void ZRUGEAddressField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; editing goes on behind it.
    if (event->reason() != Qt::PopupFocusReason)
        stopSuggesting();
}

void ZRUGEAddressField::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    stopSuggesting();
}

void ZRUGEAddressField::startSuggesting()
{
    if (m_suggesting)
        return;
    m_suggesting = true;
    // The field may have moved to another window since the list was made.
    itemsController()->setParentView(this);
    // A newly focused field suggests for the text it already holds.
    _refilter();
}

void ZRUGEAddressField::stopSuggesting()
{
    m_suggesting = false;
    hideList();
}

void ZRUGEAddressField::hideList()
{
    if (m_itemsController)
        m_itemsController->orderOut();
}

void ZRUGEAddressField::_refilter()
{
    QList<ZRUGEAddressFieldHistoryItem> rows;
    for (const DIRUvuz::HistoryItem& entry : DIRUvuz::shared().historyController.search(text(), maximumSuggestions))
        rows.append(ZRUGEAddressFieldHistoryItem(entry));
    const QString typed = text().trimmed();
    if (!typed.isEmpty())
        rows.prepend(ZRUGEAddressFieldHistoryItem::query(typed));
    itemsController()->reload(rows);
    if (rows.isEmpty())
        hideList();
    else
        m_itemsController->showWindow();
}

void ZRUGEAddressField::_load(const std::optional<ZRUGEAddressFieldHistoryItem>& item)
{
    if (item && !item->urlString().isEmpty())
        setText(item->urlString());
    itemsController()->reload({});
    hideList();
    Q_EMIT action();
}

void ZRUGEAddressField::keyPressEvent(QKeyEvent* event)
{
    // Taken whether or not the list shows: Return commits once, and only here, so that it never
    // also reaches the line edit's own Return handling.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        _load(m_itemsController ? m_itemsController->selectedItem() : std::nullopt);
        event->accept();
        return;
    case Qt::Key_Up:
        itemsController()->selectPrevious();
        event->accept();
        return;
    case Qt::Key_Down:
        itemsController()->selectNext();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void ZRUGEAddressField::_pasteAndGo()
{
    if (hasFocus() || m_suggesting)
        paste();
    hideList();
    Q_EMIT action();
}

QMenu* ZRUGEAddressField::addPasteAndGo(QMenu* menu)
{
    auto* pasteAndGo = new QAction(Localized("Paste and Go"), menu);
    connect(pasteAndGo, &QAction::triggered, this, &ZRUGEAddressField::_pasteAndGo);
    const QList<QAction*> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), isPasteAction);
    if (paste == actions.end() || paste + 1 == actions.end())
        menu->addAction(pasteAndGo);
    else
        menu->insertAction(*(paste + 1), pasteAndGo);
    return menu;
}

void ZRUGEAddressField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = addPasteAndGo(createStandardContextMenu());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
