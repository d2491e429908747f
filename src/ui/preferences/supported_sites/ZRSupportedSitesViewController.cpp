/*
 * Lists the supported sites with a search field and an adult-sites checkbox, and shows the
 * selected site's settings beside the list. The constructor builds m_content once, sorted and
 * without duplicates; _refilter() then picks the accepted entries into m_arranged and rebuilds the
 * table from them. Table row n is therefore m_arranged entry n, which the settings and the double
 * click rely on. Checking the adult box goes through an age question until the age is confirmed,
 * and a preference can hide the box altogether. m_arranged only borrows its entries from
 * m_content, which must outlive it.
 */
#include "ZRSupportedSitesViewController.h"

#include "Platform/Workspace.h"
#include "PlomtideUI/PTBooleanOptionViewController.h"
#include "PlomtideUI/PTIntegerOptionViewController.h"
#include "PlomtideUI/PTMultipleValueOptionViewController.h"
#include "PlomtideUI/PTOptionsBaseViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRMakerWebPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

namespace {
using E = ZREnginePreferences;

// These clauses are joined into the text that _refilter() compares to see whether the filter
// changed. The rows themselves are tested by Filter::accepts(), so a change to one must be matched
// in the other.
const QString includeAdultClause = QStringLiteral("(isAdultSite == YES || isAdultSite == NO)");
const QString excludeAdultClause = QStringLiteral("(isAdultSite == NO)");
const QString adultOnlyPredicate = QStringLiteral("isAdultSite == YES");
// Both placeholders receive the same quoted search text, one for the name and one for the host.
const QString searchPrefix = QStringLiteral("(downloaderName CONTAINS[c] %@ OR urlHost CONTAINS[c] %@) AND ");
const QString hiddenClause = QStringLiteral("(isHidden == NO)");

// One video site's hosts that the list never shows: its main domain's name and its international one's.
const QStringList hiddenHostFragments { QStringLiteral("bilibili."), QStringLiteral("biliintl") };

// The predicate in its written form, with the search text quoted as the placeholders would show it.
struct Filter {
    // All lists adult sites among the others, None leaves them out, and Only lists nothing else
    // and ignores the search text.
    enum class Adult { All, None, Only } adult = Adult::None;
    QString search;

    // Searching for ted with adult sites left out gives (downloaderName CONTAINS[c] "ted" OR
    // urlHost CONTAINS[c] "ted") AND (isAdultSite == NO) AND (isHidden == NO). Without a search
    // the first bracket is dropped.
    QString text() const
    {
        if (adult == Adult::Only)
            return adultOnlyPredicate + QStringLiteral(" AND ") + hiddenClause;
        const QString adultClause = adult == Adult::All ? includeAdultClause : excludeAdultClause;
        QString predicate = adultClause;
        if (!search.isEmpty()) {
            QString quoted = search;
            // Backslashes are doubled before quotes are escaped; the other way round, the
            // backslash added for a quote would itself be doubled.
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
            // replace() does not look again at text it has inserted, so a search that contains %@
            // stays as typed.
            predicate = QString(searchPrefix).replace(QStringLiteral("%@"), quoted) + adultClause;
        }
        return predicate + QStringLiteral(" AND ") + hiddenClause;
    }

    // The hidden test comes first so that it holds in all three modes, the adult-only one
    // included. An empty search accepts every name, and otherwise a match in either the name or
    // the host is enough.
    bool accepts(const ZRDownloaderClassWrapper& row) const
    {
        if (row.isHidden())
            return false;
        if (adult == Adult::Only)
            return row.isAdultSite();
        if (adult == Adult::None && row.isAdultSite())
            return false;
        return search.isEmpty() || row.downloaderName().contains(search, Qt::CaseInsensitive)
            || row.urlHost().contains(search, Qt::CaseInsensitive);
    }
};

// The callbacks hold their own copy of the option, so an editor does not depend on the caller's
// reference. The editor is created without a parent, and a kind outside the three cases gives
// null, which the caller must handle.
QWidget* editorFor(const ZRDownloaderOption& option)
{
    using Kind = ZRDownloaderOption::Kind;
    switch (option.kind) {
    case Kind::Boolean:
        return new PTBooleanOptionViewController(option.displayName, [option] { return option.value().toBool(); },
            [option](bool on) { option.setValue(on); });
    case Kind::Integer:
        return new PTIntegerOptionViewController(option.displayName, [option] { return option.value().toLongLong(); },
            [option](qint64 value) { option.setValue(value); });
    case Kind::Enumerable:
        return new PTMultipleValueOptionViewController(option.displayName, option.allowedValues,
            [option] { return option.value().toString(); }, [option](const QString& key) { option.setValue(key); });
    }
    return nullptr;
}
} // namespace

// The first call searches the host for the fragments and stores the answer; later calls return it
// without searching again, which matters because each filtering asks this of every entry.
bool ZRDownloaderClassWrapper::isHidden() const
{
    if (!_isHidden)
        _isHidden = std::any_of(hiddenHostFragments.cbegin(), hiddenHostFragments.cend(),
            [this](const QString& fragment) { return urlHost().contains(fragment, Qt::CaseInsensitive); });
    return *_isHidden;
}

QPixmap ZRAdultSiteTransformer::transformedValue(const QVariant& value)
{
    // Only a real boolean true gets a mark. Any other type, even one that converts to true, gives
    // a null pixmap and so an empty cell.
    if (value.typeId() != QMetaType::Bool || !value.toBool())
        return {};
    QPixmap mark(18, 18);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xd0, 0x30, 0x30));
    painter.setPen(Qt::NoPen);
    // The inset of 1 on each side leaves a 16 by 16 disc in the 18 by 18 pixmap, with room for its
    // smoothed edge.
    painter.drawEllipse(mark.rect().adjusted(1, 1, -1, -1));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("18"));
    return mark;
}

ZRSupportedSitesViewController::ZRSupportedSitesViewController(Catalogue downloaders, Catalogue extractors, QWidget* parent)
    : ZRPreferencePaneViewController(parent)
    , m_rows(new QStandardItemModel(this))
{
    _searchField = new QLineEdit(this);
    _searchField->setPlaceholderText(Localized("Search"));
    _searchField->setClearButtonEnabled(true);
    _includeAdultSitesButton = new QCheckBox(Localized("Include adult sites"), this);
    _tableView = new QTableView(this);
    _tableView->setModel(m_rows);
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->verticalHeader()->hide();
    _tableView->setShowGrid(false);
    _tableView->setMinimumSize(330, 280);
    _supportedSitesCountTextField = new QLabel(this);
    _settingsBox = new QGroupBox(Localized("Settings"), this);
    _settingsBox->setMinimumWidth(280);
    _noSelectionOrSettingsLabel = new QLabel(_settingsBox);
    _noSelectionOrSettingsLabel->setAlignment(Qt::AlignCenter);
    _noSelectionOrSettingsLabel->setForegroundRole(QPalette::PlaceholderText);
    auto* boxLayout = new QVBoxLayout(_settingsBox);
    boxLayout->addWidget(_noSelectionOrSettingsLabel);
    auto* help = new QPushButton(QStringLiteral("?"), this);
    help->setToolTip(Localized("Help"));
    help->setFixedWidth(help->sizeHint().height());
    auto* request = new QPushButton(Localized("Request Support for a Site..."), this);

    auto* top = new QHBoxLayout;
    top->addWidget(_searchField, 1);
    top->addWidget(_includeAdultSitesButton);
    auto* lists = new QHBoxLayout;
    lists->addWidget(_tableView, 3);
    lists->addWidget(_settingsBox, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addWidget(_supportedSitesCountTextField, 1);
    bottom->addWidget(request);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    setMinimumWidth(640);

    const QList<std::pair<QWidget*, const char*>> outlets {
        { _includeAdultSitesButton, "_includeAdultSitesButton" }, { _noSelectionOrSettingsLabel, "_noSelectionOrSettingsLabel" },
        { _searchField, "_searchField" }, { _settingsBox, "_settingsBox" },
        { _supportedSitesCountTextField, "_supportedSitesCountTextField" }, { _tableView, "_tableView" },
    };
    // The object names let findChild() reach these widgets by the names of their members.
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    connect(_searchField, &QLineEdit::textChanged, this, &ZRSupportedSitesViewController::search);
    // clicked fires for the user only, not for setChecked(), so clearing the box from code does
    // not raise the age question again.
    connect(_includeAdultSitesButton, &QCheckBox::clicked, this, &ZRSupportedSitesViewController::toggleAdultSites);
    connect(_tableView, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { followLink(index.row()); });
    connect(help, &QPushButton::clicked, this, &ZRSupportedSitesViewController::showHelp);
    connect(request, &QPushButton::clicked, this, &ZRSupportedSitesViewController::requestSiteSupport);
    // setModel() gives the view its selection model, so this connection must come after it.
    // _refilter() empties and refills the same m_rows, which keeps the connection valid.
    connect(_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { _updateSettingsView(); });

    // The list, built once: downloaders then extractors, each kind once, by name without regard to case.
    QList<ZRSupportedSite> sites = downloaders ? downloaders() : ZRSupportedSites::availableDownloaders();
    sites += extractors ? extractors() : ZRSupportedSites::availableExtractors();
    std::set<QString> seen;
    // insert() reports false for an identifier already seen. Downloaders come first, so a site
    // found in both catalogues stays as its downloader, the form that can have settings. The
    // identifier is copied into the set before the site is moved away.
    for (ZRSupportedSite& site : sites)
        if (seen.insert(site.identifier).second)
            m_content.push_back(std::make_unique<ZRDownloaderClassWrapper>(std::move(site)));
    // The stable sort keeps names that differ only in case in catalogue order, downloaders before
    // extractors.
    std::stable_sort(m_content.begin(), m_content.end(), [](const auto& a, const auto& b) {
        return a->downloaderName().compare(b->downloaderName(), Qt::CaseInsensitive) < 0;
    });
    _refilter();
    ZRNotificationCenter::defaultCenter().addObserver(this, E::parentalControlsOptionsDidChangeNotification,
        [this](const ZRNotification&) { _updateAdultSites(); });
    // The observer hears only of later changes, so the present setting is applied once here.
    _updateAdultSites();
}

ZRSupportedSitesViewController::~ZRSupportedSitesViewController() = default;

QString ZRSupportedSitesViewController::paneName() const { return Localized("Supported Sites"); }

QIcon ZRSupportedSitesViewController::paneIcon() const
{
    // The style's drive icon stands in where the icon theme has no such entry.
    return QIcon::fromTheme(QStringLiteral("applications-internet"), QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
}

std::optional<int> ZRSupportedSitesViewController::selectedRow() const
{
    const QModelIndexList rows = _tableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

void ZRSupportedSitesViewController::selectRow(int row)
{
    _tableView->selectRow(row);
}

void ZRSupportedSitesViewController::search() { _refilter(); }

// Rebuilds the table from the search field and the checkbox. The text is trimmed, so spaces alone
// count as no search.
void ZRSupportedSitesViewController::_refilter()
{
    Filter filter;
    filter.search = _searchField->text().trimmed();
    const bool includeAdult = _includeAdultSitesButton->isChecked();
    filter.adult = includeAdult ? Filter::Adult::All : Filter::Adult::None;
    // "18" lists the adult sites themselves rather than names holding "18".
    if (includeAdult && filter.search == QLatin1String("18")) {
        // With the box unchecked, 18 stays an ordinary search among the other sites.
        filter.adult = Filter::Adult::Only;
        filter.search.clear();
    }
    const QString predicate = filter.text();
    // An unchanged filter, such as after typing a trailing space, keeps the table, the selection
    // and the open settings as they are. The written filter is never empty, so it differs from an
    // empty stored one and the first call fills the list.
    if (predicate == m_filterPredicate)
        return;
    m_filterPredicate = predicate;

    m_arranged.clear();
    for (const auto& row : m_content)
        if (filter.accepts(*row))
            m_arranged.append(row.get());
    // Keeps the selection handler quiet while the table is being rebuilt, when its rows would not
    // yet match m_arranged. The blocker lasts to the end of the method, which is why the settings
    // are refreshed by a direct call.
    const QSignalBlocker blocker(_tableView->selectionModel());
    m_rows->clear();
    m_rows->setHorizontalHeaderLabels({ QString(), Localized("Name"), Localized("Site") });
    for (const ZRDownloaderClassWrapper* row : std::as_const(m_arranged)) {
        auto* mark = new QStandardItem;
        mark->setData(ZRAdultSiteTransformer::transformedValue(row->isAdultSite()), Qt::DecorationRole);
        m_rows->appendRow({ mark, new QStandardItem(row->downloaderName()), new QStandardItem(row->urlHost()) });
    }
    // clear() also drops the columns, and their resize modes with them, so the modes are set again
    // after the header labels have brought the columns back.
    _tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    _tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    _tableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    _supportedSitesCountTextField->setText(Localized("%li sites listed").replace(QStringLiteral("%li"), QString::number(m_arranged.size())));
    // The first site is selected after each rebuild; an empty result leaves no selection and the
    // settings box says so.
    if (!m_arranged.isEmpty())
        _tableView->selectRow(0);
    _updateSettingsView();
}

void ZRSupportedSitesViewController::_updateSettingsView()
{
    // The old editors leave the box at once, but their deletion waits for the event loop, so one
    // that is still handling a signal is not destroyed under it.
    if (_currentSettingsController) {
        _currentSettingsController->setParent(nullptr);
        _currentSettingsController->deleteLater();
        _currentSettingsController = nullptr;
    }
    const std::optional<int> row = selectedRow();
    // The row is checked against m_arranged before it is used as an index.
    if (!row || *row >= m_arranged.size()) {
        _noSelectionOrSettingsLabel->setText(Localized("No Selection"));
        _noSelectionOrSettingsLabel->show();
        return;
    }
    const ZRSupportedSite& site = m_arranged.at(*row)->downloaderClass;
    // Entries from the extractor side have no editors to show, so they get the message instead.
    if (!site.isDownloader) {
        _noSelectionOrSettingsLabel->setText(Localized("No Settings Available"));
        _noSelectionOrSettingsLabel->show();
        return;
    }
    QList<QWidget*> editors;
    for (const ZRDownloaderOption& option : site.options) {
        // An option of an unknown kind is logged and skipped, and the remaining options still get
        // their editors.
        if (QWidget* editor = editorFor(option))
            editors.append(editor);
        else
            ZRLog(QStringLiteral("_updateSettingsView(): Unknown type."));
    }
    _noSelectionOrSettingsLabel->hide();
    _currentSettingsController = new PTOptionsBaseViewController(editors, _settingsBox);
    _settingsBox->layout()->addWidget(_currentSettingsController);
}

// The checkbox has already changed when this runs. With a confirmed age the list follows at once
// in both directions; otherwise the answer to the question decides.
void ZRSupportedSitesViewController::toggleAdultSites()
{
    if (E::userConfirmedAgeOver18.get()) {
        _refilter();
        return;
    }
    askForAge();
}

void ZRSupportedSitesViewController::askForAge()
{
    ZRAlert alert;
    alert.messageText = Localized("Are you 18 years or older?");
    alert.informativeText = Localized("The list will include sites with content for adults only. Please confirm that you are "
                                      "18 years or older.");
    alert.buttons = { Localized("I Am 18 or Older") };
    alert.addCancelButton();
    // The answer may come after the pane is gone, so the callback holds a guarded pointer and does
    // nothing once that is null.
    ZRAlertPresenter::shared().present(alert, window(), [self = QPointer(this)](const ZRAlertResult& result) {
        if (!self)
            return;
        if (result.response == ZRAlertFirstButtonReturn) {
            // The confirmation is stored before the list is rebuilt, and toggleAdultSites() finds
            // it there at the next click.
            ZRPreferences::shared().perform([] { E::userConfirmedAgeOver18.set(true); });
            self->_refilter();
        } else {
            // Any other answer only clears the box; the click itself did not rebuild the list, so
            // there is nothing to undo.
            self->_includeAdultSitesButton->setChecked(false);
        }
    });
}

void ZRSupportedSitesViewController::_updateAdultSites()
{
    if (E::disableAdultSites.get()) {
        // Clearing the box from code does not run its click handler, so the list is filtered again
        // by hand. When the setting is lifted later, the box comes back unchecked and the user has
        // to tick it again.
        _includeAdultSitesButton->setChecked(false);
        _includeAdultSitesButton->hide();
        _refilter();
    } else {
        _includeAdultSitesButton->show();
    }
}

void ZRSupportedSitesViewController::showEvent(QShowEvent* event)
{
    ZRPreferencePaneViewController::showEvent(event);
    // The help comes up by itself on showing until it has been answered once. The short delay lets
    // the pane appear first, and the timer dies with the pane.
    if (!ZRApplicationPreferences::didShowSupportedSitesHelp.get())
        QTimer::singleShot(250, this, &ZRSupportedSitesViewController::showHelp);
}

void ZRSupportedSitesViewController::showHelp()
{
    // The pane may have been hidden again during the timer's delay, and then no alert is raised.
    if (!isVisible())
        return;
    ZRAlert alert;
    alert.messageText = Localized("Here is a list of sites with explicit support for them. If you can't find the site you are "
                                  "looking for on the list, it doesn't mean that Trovik doesn't support it.");
    alert.informativeText = Localized("Trovik includes various smart extraction techniques which can detect content on sites "
                                      "that are not on the list, or the extraction is possible with the User-Guided Extraction.");
    alert.style = ZRAlert::Style::Informational;
    alert.addOKButton();
    alert.buttons.append(Localized("Learn More"));
    // Either answer marks the help as seen. Learn More is appended after OK, which makes it the
    // second button. The callback captures nothing, so it does not need the pane to exist still.
    ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult& result) {
        ZRPreferences::shared().perform([] { ZRApplicationPreferences::didShowSupportedSitesHelp.set(true); });
        if (result.response == ZRAlertSecondButtonReturn)
            ZRMakerWebPages::open(ZRMakerWebPages::supportedSitesArticle);
    });
}

void ZRSupportedSitesViewController::followLink(int row)
{
    // The range tests come before the lookup, so a row of -1 or one past the end never reaches
    // m_arranged. A site without a host has nothing to open.
    if (row < 0 || row >= m_arranged.size() || m_arranged.at(row)->urlHost().isEmpty())
        return;
    // Strict parsing makes a malformed host give an invalid address instead of a silently
    // corrected one, and then nothing is opened.
    const QUrl home(QStringLiteral("http://") + m_arranged.at(row)->urlHost() + QLatin1Char('/'), QUrl::StrictMode);
    if (home.isValid() && !home.host().isEmpty())
        Platform::Workspace::shared().open(home);
}

void ZRSupportedSitesViewController::requestSiteSupport()
{
    PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true);
}
