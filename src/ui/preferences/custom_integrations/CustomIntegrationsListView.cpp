/*
 * Shows the registry's integrations as a list with buttons to add, remove and share, and keeps
 * track of which one is selected. Clicks, new and imported integrations and removals all end in
 * setSelection(), which brings the list, the buttons and m_selection into line and emits
 * selectionChanged when the choice differs. The registry's signals drive the rows: one rebuilds
 * the list, the other refreshes a single row. While the code itself changes the list, m_rebuilding
 * is set so that the list's own selection signal is ignored. The pane supplies the registry, the
 * file panels and the other sheets.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationsListView.h"

#include "PlomtideCore/PTAnalytics.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"
#include "ui/util/ZRCustomTextItemDelegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Each item carries its integration pointer under the first role and the pattern for the second
// line under the next; the name is the item's ordinary text. rebuild() fills them, and
// refreshRow() updates the texts.
constexpr int integrationRole = Qt::UserRole;
constexpr int urlRegexRole = Qt::UserRole + 1;
constexpr int columnWidth = 200;

// A row: the name in bold over the URL pattern in a smaller font, each on one line.
class IntegrationCell : public ZRCustomTextItemDelegate {
public:
    using ZRCustomTextItemDelegate::ZRCustomTextItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The 10 matches the 5 pixels that paint() leaves at the top and at the bottom. A font
        // height of 14 gives 38 and is raised to 42, while a height of 20 gives 50.
        return { option.rect.width(), std::max(42, 2 * option.fontMetrics.height() + 10) };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The background goes first, as the texts are drawn over it.
        paintBackground(painter, option, index);

        const bool selected = option.state & QStyle::State_Selected;
        const QRect area = option.rect.adjusted(8, 5, -8, -5);
        QFont bold = option.font;
        bold.setBold(true);
        QFont small = option.font;
        // A 10-point list font gives 8.5 points for the pattern.
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(bold);
        const QFontMetrics boldMetrics(bold);
        const QRect nameRect(area.left(), area.top(), area.width(), boldMetrics.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
        painter->setFont(small);
        const QFontMetrics smallMetrics(small);
        // On a selected row the pattern keeps the highlight colour set above, since the
        // placeholder colour is meant for the normal background.
        if (!selected)
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
        // QRect::bottom() is top + height - 1, so adding 2 leaves one blank pixel row. With a top
        // of 5 and a height of 16, the name ends at 20 and the pattern starts at 22.
        const QRect patternRect(area.left(), nameRect.bottom() + 2, area.width(), smallMetrics.height());
        painter->drawText(patternRect, Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(index.data(urlRegexRole).toString(), Qt::ElideRight, area.width()));
        // The view uses the same painter for the next rows, so the font and pen must not leak out
        // of this one.
        painter->restore();
    }
};

// The symbol from the icon theme, or a short text where the theme has none.
QToolButton* barButton(const QString& symbol, const QString& fallbackText, const QString& toolTip, QWidget* parent)
{
    // Icon and text are both set, and the style picks which one shows. The accessible name is
    // needed because a button with only an icon, or with just a sign such as "+", tells a screen
    // reader little.
    auto* button = new QToolButton(parent);
    const QIcon icon = ZRSystemImage::icon(symbol);
    button->setIcon(icon);
    button->setText(fallbackText);
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}
} // namespace

CustomIntegrationsListView::CustomIntegrationsListView(ZRCustomIntegrationsPreferencesBaseViewController* pane)
    : QWidget(pane)
    , m_pane(pane)
{
    setFixedWidth(columnWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("integrations"));
    m_list->setItemDelegate(new IntegrationCell(m_list));
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CustomIntegrationsListView::listSelectionChanged);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &CustomIntegrationsListView::showRowMenu);
    layout->addWidget(m_list, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    m_addButton = barButton(QStringLiteral("plus"), QStringLiteral("+"), Localized("Add"), bar);
    // The button has no action of its own: a press opens the menu at once. The style sheet below
    // removes the arrow Qt would draw for it, and the share button reuses that sheet.
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(m_addButton);
    addMenu->addAction(Localized("Import From Custom Integrations Market..."), this, [this] { m_pane->showRegistryBrowser(); });
    addMenu->addAction(Localized("Import From File..."), this, &CustomIntegrationsListView::importFromFile);
    addMenu->addAction(Localized("Create New"), this, &CustomIntegrationsListView::createNew);
    m_addButton->setMenu(addMenu);
    m_addButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_removeButton = barButton(QStringLiteral("minus"), QStringLiteral("\u2212"), Localized("Remove"), bar);
    connect(m_removeButton, &QToolButton::clicked, this, &CustomIntegrationsListView::confirmRemoval);
    m_shareButton = barButton(QStringLiteral("square.and.arrow.up"), Localized("Share"), Localized("Share"), bar);
    m_shareButton->setPopupMode(QToolButton::InstantPopup);
    m_shareButton->setStyleSheet(m_addButton->styleSheet());
    auto* shareMenu = new QMenu(m_shareButton);
    // The lambda reads m_selection when the action is chosen, not when the menu is built, so it
    // gets the current selection.
    shareMenu->addAction(Localized("Submit..."), this, [this] { m_pane->showSubmission(m_selection); });
    shareMenu->addAction(Localized("Export..."), this, &CustomIntegrationsListView::exportSelection);
    m_shareButton->setMenu(shareMenu);
    barLayout->addWidget(m_addButton);
    barLayout->addWidget(m_removeButton);
    barLayout->addStretch(1);
    barLayout->addWidget(m_shareButton);
    layout->addWidget(bar);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    CustomIntegrationRegistry& registry = m_pane->registry();
    // The two signals differ by one letter: integrationsChanged rebuilds the list,
    // integrationChanged touches one row.
    connect(&registry, &CustomIntegrationRegistry::integrationsChanged, this, &CustomIntegrationsListView::rebuild);
    connect(&registry, &CustomIntegrationRegistry::integrationChanged, this, &CustomIntegrationsListView::refreshRow);
    // Comes last because it ends in setSelection(), which needs the list and both buttons; it also
    // hides those buttons at the start, when nothing is selected.
    rebuild();
}

// Compares the stored pointers from the top down. A null integration never enters the loop and
// gives null.
QListWidgetItem* CustomIntegrationsListView::itemFor(CustomIntegration* integration) const
{
    for (int row = 0; integration && row < m_list->count(); ++row) {
        if (m_list->item(row)->data(integrationRole).value<CustomIntegration*>() == integration)
            return m_list->item(row);
    }
    return nullptr;
}

void CustomIntegrationsListView::rebuild()
{
    // Clearing the list can report an empty selection; without the flag, listSelectionChanged()
    // would pass that on and m_selection would be lost before it can be restored. The flag is a
    // plain bool that setSelection() also resets, so it is lowered before that call.
    m_rebuilding = true;
    m_list->clear();
    for (CustomIntegration* integration : m_pane->registry().availableIntegrations()) {
        auto* item = new QListWidgetItem(integration->name(), m_list);
        item->setData(integrationRole, QVariant::fromValue(integration));
        item->setData(urlRegexRole, integration->urlRegex());
        item->setToolTip(integration->urlRegex());
    }
    m_rebuilding = false;
    // A selection that left the registry is no selection.
    setSelection(itemFor(m_selection) ? m_selection.data() : nullptr);
}

// Updates the row in place, which keeps the selection and the scroll position. An integration
// without a row is ignored.
void CustomIntegrationsListView::refreshRow(CustomIntegration* integration)
{
    if (QListWidgetItem* item = itemFor(integration)) {
        item->setText(integration->name());
        item->setData(urlRegexRole, integration->urlRegex());
        item->setToolTip(integration->urlRegex());
    }
}

// An integration that has no row counts as no selection, so m_selection only takes a listed
// integration or null.
void CustomIntegrationsListView::setSelection(CustomIntegration* integration)
{
    QListWidgetItem* item = itemFor(integration);
    m_rebuilding = true;
    if (item)
        m_list->setCurrentItem(item);
    else
        m_list->clearSelection();
    m_rebuilding = false;
    // Compared before m_selection is overwritten. The signal goes out last, so its receivers find
    // the member and the buttons already up to date, and selecting the same integration again
    // emits nothing.
    const bool changed = m_selection != (item ? integration : nullptr);
    m_selection = item ? integration : nullptr;
    m_removeButton->setVisible(m_selection);
    m_shareButton->setVisible(m_selection);
    if (changed)
        emit selectionChanged(m_selection);
}

// Handles changes made in the list itself; those made by rebuild() and setSelection() are filtered
// out by the flag.
void CustomIntegrationsListView::listSelectionChanged()
{
    if (m_rebuilding)
        return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    setSelection(selected.isEmpty() ? nullptr : selected.constFirst()->data(integrationRole).value<CustomIntegration*>());
}

void CustomIntegrationsListView::createNew()
{
    PTAnalytics::shared().reportEvent(QStringLiteral("trovik.custom.integration.create"));
    // The new integration can be selected only if it already has a row, so rebuild() must have run
    // by the time addIntegration() returns.
    setSelection(m_pane->registry().addIntegration());
}

void CustomIntegrationsListView::importFromFile()
{
    // A null result means there is nothing new to select, and the present selection stays.
    if (CustomIntegration* integration = m_pane->importFromFilePanel())
        setSelection(integration);
}

void CustomIntegrationsListView::exportSelection() { m_pane->exportIntegration(m_selection); }

// The mark takes precedence over the selection in confirmRemoval(), so the row menu removes the
// row it was opened on, whichever one is selected.
void CustomIntegrationsListView::markForRemoval(CustomIntegration* integration)
{
    m_integrationForDeletion = integration;
    confirmRemoval();
}

void CustomIntegrationsListView::confirmRemoval()
{
    QPointer<CustomIntegration> target = m_integrationForDeletion ? m_integrationForDeletion : m_selection;
    if (!target)
        return;
    ZRAlert alert;
    alert.messageText = Localized("Remove custom integration '%1'?").arg(target->name());
    alert.informativeText = Localized("This action cannot be undone.");
    alert.buttons = { Localized("Remove"), Localized("Cancel") };
    alert.style = ZRAlert::Style::Warning;
    // The alert is answered later, when the view or the integration may be gone. self is therefore
    // checked before any member is touched, and target is checked again before the removal.
    ZRAlertPresenter::shared().present(alert, window(), [this, self = QPointer(this), target](const ZRAlertResult& result) {
        if (!self)
            return;
        // A mark left after Cancel would make a later press of the remove button take it
        // instead of the selection.
        m_integrationForDeletion = nullptr;
        // The first button is Remove, by its place in alert.buttons; changing that order would
        // change what this test means.
        if (result.response == ZRAlertFirstButtonReturn && target)
            remove(target);
    });
}

void CustomIntegrationsListView::remove(CustomIntegration* target)
{
    CustomIntegrationRegistry& registry = m_pane->registry();
    registry.removeIntegration(target);
    // value(0) gives null for an empty list, so removing the last integration clears the
    // selection; otherwise the first one left is selected.
    setSelection(registry.availableIntegrations().value(0));
}

void CustomIntegrationsListView::showRowMenu(const QPoint& position)
{
    // The position is relative to the viewport, which itemAt() expects and which is why the
    // viewport maps it to the screen below. A click on the empty area opens no menu.
    QListWidgetItem* item = m_list->itemAt(position);
    if (!item)
        return;
    auto* integration = item->data(integrationRole).value<CustomIntegration*>();
    QMenu menu(this);
    QIcon trash = ZRSystemImage::icon(QStringLiteral("trash"));
    QAction* remove = menu.addAction(trash, Localized("Delete"));
    // exec() waits until the menu closes and returns null when nothing was chosen, which never
    // equals the action. The integration is read from the item beforehand, because a rebuild() in
    // the meantime would delete the item.
    if (menu.exec(m_list->viewport()->mapToGlobal(position)) == remove)
        markForRemoval(integration);
}
