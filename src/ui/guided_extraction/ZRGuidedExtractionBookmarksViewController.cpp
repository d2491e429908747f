/*
 * Shows the bookmarks held by DIRUvuz::shared() in a table and lets the user add, open, rename,
 * change and remove them. The engine's list is the one that counts: a change goes there first, and
 * reloadRows then rebuilds the table from it. Edits find their bookmark by id, while opening goes
 * by row and so relies on the table and the list having the same order. The page itself is loaded
 * through the loadURL callback in m_browser.
 */
#include "ui/guided_extraction/ZRGuidedExtractionBookmarksViewController.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRAlertTextField.h"
#include "ZRLoginDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int idRole = Qt::UserRole;
constexpr QLatin1String javascriptPrefix("javascript:");

ZRAlert textQuestion(const QString& message)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.style = ZRAlert::Style::Informational;
    alert.addOKButton();
    alert.addCancelButton();
    return alert;
}

// Gives a copy, so a change to it reaches the engine only through updateBookmark; gives nothing
// when the id is no longer in the list.
std::optional<DIRUvuz::Bookmark> bookmarkWithId(const QString& id)
{
    const QList<DIRUvuz::Bookmark> all = DIRUvuz::shared().bookmarks();
    const auto found = std::find_if(all.begin(), all.end(), [&](const DIRUvuz::Bookmark& bookmark) { return bookmark.id == id; });
    return found == all.end() ? std::nullopt : std::optional(*found);
}
} // namespace

ZRGuidedExtractionBookmarksViewController::ZRGuidedExtractionBookmarksViewController(Browser browser, QWidget* parent)
    : QWidget(parent)
    , m_browser(std::move(browser))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(Localized("Bookmarks"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_tableView = new QTreeWidget(this);
    m_tableView->setObjectName(QStringLiteral("_tableView"));
    m_tableView->setColumnCount(2);
    m_tableView->setHeaderLabels({ Localized("Name"), Localized("Address") });
    m_tableView->setRootIsDecorated(false);
    m_tableView->setUniformRowHeights(true);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->header()->resizeSection(0, 200);
    m_tableView->header()->setStretchLastSection(true);
    // Key presses arrive at the table and mouse presses at its viewport, so eventFilter has to
    // watch both.
    m_tableView->installEventFilter(this);
    m_tableView->viewport()->installEventFilter(this);
    layout->addWidget(m_tableView, 1);

    m_noBookmarksView = new QWidget(this);
    m_noBookmarksView->setObjectName(QStringLiteral("_noBookmarksView"));
    auto* empty = new QVBoxLayout(m_noBookmarksView);
    auto* heading = new QLabel(Localized("No Bookmarks"), m_noBookmarksView);
    QFont large = bold;
    large.setPointSizeF(large.pointSizeF() * 1.3);
    heading->setFont(large);
    auto* hint = new QLabel(Localized("Open a page, then bookmark it with the button below."), m_noBookmarksView);
    hint->setWordWrap(true);
    for (QLabel* label : { heading, hint }) {
        label->setAlignment(Qt::AlignCenter);
        empty->addWidget(label);
    }
    // One stretch above the labels and one below keep them in the middle of the height.
    empty->insertStretch(0);
    empty->addStretch();
    layout->addWidget(m_noBookmarksView, 1);

    auto* add = new QPushButton(Localized("Bookmark This Page..."), this);
    add->setObjectName(QStringLiteral("addCurrentURLButton"));
    layout->addWidget(add, 0, Qt::AlignRight);

    connect(add, &QPushButton::clicked, this, &ZRGuidedExtractionBookmarksViewController::addCurrentURL);
    connect(m_tableView, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { _openBookmark(m_tableView->indexOfTopLevelItem(item)); });
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        showMenuForRow(m_tableView->indexAt(position).row(), m_tableView->viewport()->mapToGlobal(position));
    });
    setFixedSize(540, 320);
    reloadRows();
}

void ZRGuidedExtractionBookmarksViewController::showEvent(QShowEvent* event)
{
    // Every showing starts from the engine's current list.
    reloadRows();
    QWidget::showEvent(event);
}

void ZRGuidedExtractionBookmarksViewController::reloadRows()
{
    // Deletes the items, so a QTreeWidgetItem pointer must not be kept across a change of the
    // bookmarks.
    m_tableView->clear();
    for (const DIRUvuz::Bookmark& bookmark : DIRUvuz::shared().bookmarks()) {
        auto* item = new QTreeWidgetItem(m_tableView, { bookmark.name, bookmark.url.toString() });
        // The id travels with the row, so idOfRow can answer without asking the engine.
        item->setData(0, idRole, bookmark.id);
        item->setToolTip(0, bookmark.name);
        item->setToolTip(1, bookmark.url.toString());
    }
    _updateNoBookmarksView();
}

void ZRGuidedExtractionBookmarksViewController::_updateNoBookmarksView()
{
    // One of the two views is shown at a time; both have the same stretch in the layout, so either
    // fills the same place.
    const bool none = m_tableView->topLevelItemCount() == 0;
    m_noBookmarksView->setVisible(none);
    m_tableView->setVisible(!none);
}

QString ZRGuidedExtractionBookmarksViewController::idOfRow(int row) const
{
    // A row out of range, -1 included, has no item; the empty string then tells callers there is
    // no bookmark.
    const QTreeWidgetItem* item = m_tableView->topLevelItem(row);
    return item ? item->data(0, idRole).toString() : QString();
}

void ZRGuidedExtractionBookmarksViewController::reactivate()
{
    // Called after a modal question to bring this window back to the front; a window hidden by
    // then stays hidden.
    if (window()->isVisible())
        window()->activateWindow();
}

void ZRGuidedExtractionBookmarksViewController::addCurrentURL()
{
    // Copied before the question is asked, so the bookmark gets the address its name was proposed
    // for even if the page moves on while the question waits.
    const std::optional<QUrl> current = DIRUvuz::shared().currentURL;
    if (!current) {
        ZRAlert alert;
        alert.messageText = Localized("There is no site loaded in the User-Guided Extraction.");
        alert.informativeText = Localized("Please load a webpage first.");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        reactivate();
        return;
    }
    // The page's title is proposed, or the host when the callback is unset or gives no title.
    QString proposed = m_browser.pageTitle ? m_browser.pageTitle().value_or(QString()) : QString();
    if (proposed.isEmpty())
        proposed = current->host();
    const std::optional<QString> name = ZRAlertTextField::runModal(textQuestion(Localized("Please enter name for the bookmark:")), proposed);
    reactivate();
    if (!name)
        return;
    // Read only after the question is answered, so changes made to the list in the meantime are
    // not overwritten.
    QList<DIRUvuz::Bookmark> all = DIRUvuz::shared().bookmarks();
    all.append({ *name, *current });
    DIRUvuz::shared().setBookmarks(all);
    reloadRows();
}

void ZRGuidedExtractionBookmarksViewController::_openBookmark(int row)
{
    const QList<DIRUvuz::Bookmark> all = DIRUvuz::shared().bookmarks();
    // Covers both the -1 of a missing item and a list that has become shorter than the table.
    if (row < 0 || row >= all.size())
        return;
    if (m_browser.loadURL)
        m_browser.loadURL(all[row].url);
    Q_EMIT didOpenBookmark();
}

void ZRGuidedExtractionBookmarksViewController::_renameBookmark(const QString& id)
{
    std::optional<DIRUvuz::Bookmark> bookmark = bookmarkWithId(id);
    if (!bookmark)
        return;
    const std::optional<QString> name = ZRAlertTextField::runModal(textQuestion(Localized("Enter new name for this bookmark:")), bookmark->name);
    reactivate();
    // Cancelling and an empty name both leave the bookmark as it was.
    if (!name || name->isEmpty())
        return;
    bookmark->name = *name;
    DIRUvuz::shared().updateBookmark(*bookmark);
    reloadRows();
}

void ZRGuidedExtractionBookmarksViewController::_changeURL(const QString& id)
{
    std::optional<DIRUvuz::Bookmark> bookmark = bookmarkWithId(id);
    if (!bookmark)
        return;
    // Offered percent-encoded because bookmarkURL parses strictly: the readable form could show
    // %20 as a space, which would be refused when confirmed unchanged.
    const std::optional<QString> text
        = ZRAlertTextField::runModal(textQuestion(Localized("Enter new URL for this bookmark:")), bookmark->url.toString(QUrl::FullyEncoded));
    reactivate();
    if (!text || text->isEmpty())
        return;
    const std::optional<QUrl> url = bookmarkURL(*text);
    if (!url)
        return;
    bookmark->url = *url;
    DIRUvuz::shared().updateBookmark(*bookmark);
    reloadRows();
}

// Turns typed text into an address, or gives nothing after logging the text. Text starting with
// "http" is escaped, parsed strictly and must have a host; text starting with "javascript:" is
// tried as typed and then percent-encoded. Other text is refused, and since the prefixes are
// compared by case, so is "HTTP:".
std::optional<QUrl> ZRGuidedExtractionBookmarksViewController::bookmarkURL(const QString& text)
{
    if (text.startsWith(QLatin1String("http"))) {
        const QUrl url(ZRLoginDialog::escapingNonASCIICharacters(text), QUrl::StrictMode);
        // Without a host it would be a bookmark the browser cannot open.
        if (url.isValid() && !url.host().isEmpty())
            return url;
    } else if (text.startsWith(javascriptPrefix)) {
        // Trying the text as typed comes first because encoding a script that is already encoded
        // would change it: %20 would become %2520.
        const QUrl asTyped(text, QUrl::StrictMode);
        if (asTyped.isValid())
            return asTyped;
        // The characters a host may hold stay as they are, as in the browser's own bookmarklets.
        const QByteArray script = QUrl::toPercentEncoding(text.mid(javascriptPrefix.size()), "!$&'()*+,;=:[]");
        // For example, alert("a b") becomes alert(%22a%20b%22): the quotes and the space are
        // encoded, while the parentheses are on the list of characters to keep. The encoded bytes
        // are plain ASCII, so reading them as Latin-1 loses nothing.
        const QUrl escaped(javascriptPrefix + QString::fromLatin1(script), QUrl::StrictMode);
        if (escaped.isValid())
            return escaped;
    }
    ZRLog(QStringLiteral("Cannot create bookmark from ") + text);
    return std::nullopt;
}

void ZRGuidedExtractionBookmarksViewController::_removeBookmark(const QString& id)
{
    QList<DIRUvuz::Bookmark> all = DIRUvuz::shared().bookmarks();
    // Nothing removed means the id is no longer in the list, so neither the engine nor the table
    // needs an update.
    if (all.removeIf([&](const DIRUvuz::Bookmark& bookmark) { return bookmark.id == id; }) == 0)
        return;
    DIRUvuz::shared().setBookmarks(all);
    reloadRows();
}

QMenu* ZRGuidedExtractionBookmarksViewController::menuForRow(int row, QWidget* parent)
{
    // The row's bookmark is taken by its id, so the menu acts on it even if rows move meanwhile.
    const QString id = idOfRow(row);
    // A row without a bookmark gives an empty menu, not null.
    auto* menu = new QMenu(parent);
    if (id.isEmpty())
        return menu;
    // Passing `this` as the context ends the connection when this view is destroyed, even if the
    // menu has another parent and lives on.
    menu->addAction(Localized("Rename..."), this, [this, id] { _renameBookmark(id); });
    menu->addAction(Localized("Change URL..."), this, [this, id] { _changeURL(id); });
    menu->addAction(Localized("Remove..."), this, [this, id] { _removeBookmark(id); });
    return menu;
}

void ZRGuidedExtractionBookmarksViewController::showMenuForRow(int row, const QPoint& globalPosition)
{
    // A click on the empty space below the rows arrives as row -1 and opens no menu.
    if (idOfRow(row).isEmpty())
        return;
    QMenu* menu = menuForRow(row, this);
    // popup() returns at once while the menu is still open, so the menu has to delete itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

bool ZRGuidedExtractionBookmarksViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A Control-click opens the row's menu, as a right click does.
    if (watched == m_tableView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
            // The event belongs to the viewport, so its position is already in the coordinates
            // indexAt expects.
            const QPoint position = mouse->position().toPoint();
            showMenuForRow(m_tableView->indexAt(position).row(), m_tableView->viewport()->mapToGlobal(position));
            // Stops the press here, so the table does not also take it as a selection click.
            return true;
        }
    }
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // This is -1 when no row is current; the key then goes on to the table as usual.
        const int row = m_tableView->currentIndex().row();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && row >= 0) {
            _removeBookmark(idOfRow(row));
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
            _openBookmark(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
