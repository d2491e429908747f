/*
 * Runs the settings window, in which every change of pane goes through switchTo(). Sidebar clicks
 * reach it by sidebarRowChanged() and identifiers by selectPane(), and the current pane can refuse
 * either by failing validateEditing(). Separators take up sidebar rows too, so each row stores its
 * pane's index in m_panes instead of relying on the row number. Preferences are loaded when a pane
 * comes on show: in switchTo() if the window is visible, otherwise in showWindow().
 */
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int paneIndexRole = Qt::UserRole;
constexpr int separatorRow = -1;

QPointer<ZRPreferencePanesWindowController>& sharedController()
{
    // The QPointer clears itself when the controller is deleted, so shared() then returns null and
    // a new controller can be created.
    static QPointer<ZRPreferencePanesWindowController> controller;
    return controller;
}

} // namespace

ZRPreferencePanesWindowController* ZRPreferencePanesWindowController::createSharedController(const QList<Section>& sections)
{
    if (sharedController()) {
        ZRLog(QStringLiteral("The settings window exists already; the new panes are dropped"));
        // The caller has given the panes away, so they are deleted here even though no window will
        // use them.
        for (const Section& section : sections)
            qDeleteAll(section);
        return sharedController();
    }
    sharedController() = new ZRPreferencePanesWindowController(sections);
    return sharedController();
}

ZRPreferencePanesWindowController* ZRPreferencePanesWindowController::shared() { return sharedController(); }

void ZRPreferencePanesWindowController::destroySharedController() { delete sharedController().data(); }

ZRPreferencePanesWindowController::ZRPreferencePanesWindowController(const QList<Section>& sections)
{
    setWindowTitle(Localized("Settings"));

    m_sidebar = new QListWidget(this);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(20, 20));
    m_sidebar->setFixedWidth(200);
    m_stack = new QStackedWidget(this);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_resetButton = new QPushButton(Localized("Reset"), this);
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        if (m_current && m_current->supportsReset())
            m_current->resetPreferences();
    });

    bool firstSection = true;
    for (const Section& section : sections) {
        // Empty sections are passed over before a separator is added: sections of 2, 0 and 3 panes
        // get one separator, not two.
        if (section.isEmpty())
            continue;
        if (!firstSection)
            addSidebarSeparator();
        firstSection = false;
        for (ZRPreferencePaneViewController* pane : section)
            addSidebarRow(pane);
    }

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(m_resetButton);
    auto* content = new QVBoxLayout;
    content->addWidget(m_title);
    content->addWidget(m_stack, 1);
    content->addLayout(resetRow);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_sidebar);
    layout->addLayout(content, 1);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, &ZRPreferencePanesWindowController::sidebarRowChanged);
    // The layout has to exist by now, because switchTo() ends in fitToPane(), which uses it. The
    // window is still hidden, so this selects the first pane without loading it.
    if (!m_panes.isEmpty())
        switchTo(m_panes.first());
    // Panes of a fixed size keep it; the position comes back in any case.
    ZRWindowFrameAutosave::attach(this, QStringLiteral("ZRPreferencesWindow"));
}

void ZRPreferencePanesWindowController::addSidebarRow(ZRPreferencePaneViewController* pane)
{
    auto* item = new QListWidgetItem(pane->paneIcon(), pane->paneName(), m_sidebar);
    // Stored before the append, so the size is the index the pane is about to get. With one pane
    // in the first section, the next section's first pane has index 1 but sits in row 2, after the
    // separator.
    item->setData(paneIndexRole, int(m_panes.size()));
    m_panes.append(pane);
    m_stack->addWidget(pane);
}

void ZRPreferencePanesWindowController::addSidebarSeparator()
{
    auto* item = new QListWidgetItem(m_sidebar);
    // Without flags the row can be neither selected nor enabled. Its stored value lets
    // sidebarRowChanged() turn it away should it become current all the same.
    item->setFlags(Qt::NoItemFlags);
    item->setData(paneIndexRole, separatorRow);
    item->setSizeHint(QSize(0, 9));
    auto* line = new QFrame(m_sidebar);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_sidebar->setItemWidget(item, line);
}

ZRPreferencePaneViewController* ZRPreferencePanesWindowController::pane(const QString& identifier) const
{
    // If two panes share an identifier, the first in sidebar order is found.
    for (ZRPreferencePaneViewController* candidate : m_panes) {
        if (candidate->paneIdentifier() == identifier)
            return candidate;
    }
    return nullptr;
}

bool ZRPreferencePanesWindowController::selectPane(const QString& identifier)
{
    ZRPreferencePaneViewController* target = pane(identifier);
    if (!target) {
        ZRLog(QStringLiteral("No settings pane with identifier %1").arg(identifier));
        return false;
    }
    return switchTo(target);
}

void ZRPreferencePanesWindowController::showWindow()
{
    // Loading is limited to a hidden window, so that calling this while it is open does not
    // overwrite edits in progress.
    if (m_current && !isVisible())
        m_current->loadPreferences();
    show();
    raise();
    activateWindow();
}

void ZRPreferencePanesWindowController::sidebarRowChanged(int row)
{
    QListWidgetItem* item = m_sidebar->item(row);
    const int index = item ? item->data(paneIndexRole).toInt() : separatorRow;
    // The list has already moved its highlight when this runs, so a separator or a refused switch
    // has to put it back on the current pane.
    if (index == separatorRow || !switchTo(m_panes.at(index)))
        selectSidebarRowOf(m_current);
}

bool ZRPreferencePanesWindowController::switchTo(ZRPreferencePaneViewController* target)
{
    // Choosing the current pane again counts as success but neither saves nor reloads it.
    if (target == m_current)
        return true;
    if (m_current) {
        // Validation comes before anything is changed, so a refusal leaves the pane, the title and
        // the stored preferences as they were.
        if (!m_current->validateEditing())
            return false;
        m_current->savePreferences();
    }
    m_current = target;
    // Only the shown pane counts for the window's size.
    for (ZRPreferencePaneViewController* pane : m_panes)
        pane->setSizePolicy(pane == target ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            pane == target ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_stack->setCurrentWidget(target);
    m_title->setText(target->paneName());
    m_resetButton->setVisible(target->supportsReset());
    selectSidebarRowOf(target);
    // Comes before fitToPane(), so that the size is worked out with the controls already filled.
    if (isVisible())
        target->loadPreferences();
    fitToPane();
    return true;
}

void ZRPreferencePanesWindowController::selectSidebarRowOf(ZRPreferencePaneViewController* target)
{
    // Keeps setCurrentRow() from calling back into sidebarRowChanged(): the highlight follows a
    // choice already made and must not start another.
    const QSignalBlocker blocker(m_sidebar);
    const int index = int(m_panes.indexOf(target));
    for (int row = 0; row < m_sidebar->count(); ++row) {
        if (m_sidebar->item(row)->data(paneIndexRole).toInt() == index) {
            m_sidebar->setCurrentRow(row);
            return;
        }
    }
}

void ZRPreferencePanesWindowController::fitToPane()
{
    // A previous setFixedSize() has set both limits to the old pane's size; unless they are
    // lifted, resize() could not go beyond them.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Brings the layout up to date at once, so that sizeHint() below reflects the new pane.
    layout()->activate();
    if (m_current->supportsDynamicSize()) {
        resize(sizeHint());
        return;
    }
    setFixedSize(sizeHint());
}

void ZRPreferencePanesWindowController::closeEvent(QCloseEvent* event)
{
    // Closing is treated like leaving the pane: invalid input keeps the window open, and valid
    // input is saved first.
    if (m_current && !m_current->validateEditing()) {
        event->ignore();
        return;
    }
    if (m_current)
        m_current->savePreferences();
    event->accept();
}
