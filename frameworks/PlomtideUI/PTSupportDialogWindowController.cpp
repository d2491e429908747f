/*
 * Keeps a list of report pages and shows them in one window that is built on first use. Pages can
 * be set before or after that; once the window exists, setting them refills the list and the stack
 * in the same order, so a row number is also a stack index. Showing the window refreshes the
 * settings warnings and the vacation notice, so both reflect that moment. A page that cancels or
 * has sent its report closes the window, which stays in memory with its pages for the next time.
 */
#include "PlomtideUI/PTSupportDialogWindowController.h"

#include "PlomtideUI/PTReportSendingViewController.h"
#include "PlomtideUI/PTSettingsWarningProvider.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

PTSupportDialogWindowController& PTSupportDialogWindowController::shared()
{
    // The instance is made on the first call. Deleting it in the post routine also takes it out of
    // qApp's children, so it is not deleted twice.
    static PTSupportDialogWindowController* instance = [] {
        auto* created = new PTSupportDialogWindowController(qApp);
        // Its window must go while the application can still tear widgets down.
        qAddPostRoutine([] { delete instance; });
        return created;
    }();
    return *instance;
}

PTSupportDialogWindowController::PTSupportDialogWindowController(QObject* parent)
    : QObject(parent)
{
}

PTSupportDialogWindowController::~PTSupportDialogWindowController()
{
    // The window goes first and takes the pages in its stack with it. Their QPointers turn null,
    // so the next line deletes just the pages that no window has adopted.
    delete m_window;
    qDeleteAll(supportControllers());
}

void PTSupportDialogWindowController::setSupportControllers(const QList<PTReportSendingViewController*>& pages)
{
    // The old pages are noted before the list is replaced; one that is also in the new list
    // survives, so passing the current pages again deletes nothing.
    const QList<PTReportSendingViewController*> previous = supportControllers();
    m_pages.clear();
    for (PTReportSendingViewController* page : pages)
        m_pages.append(page);
    for (PTReportSendingViewController* page : previous)
        if (!pages.contains(page))
            delete page;
    if (!m_window)
        return;
    m_pageList->clear();
    // removeWidget does not delete the page, so pages that stay can be added again in the new
    // order.
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    for (PTReportSendingViewController* page : supportControllers()) {
        m_pageList->addItem(page->pageTitle());
        m_stack->addWidget(page);
        // A page can pass through here several times; the unique connection keeps one signal from
        // closing the window more than once.
        connect(page, &PTReportSendingViewController::cancelRequested, this, &PTSupportDialogWindowController::close, Qt::UniqueConnection);
        connect(page, &PTReportSendingViewController::reportSent, this, &PTSupportDialogWindowController::close, Qt::UniqueConnection);
    }
    selectPage(0);
}

QList<PTReportSendingViewController*> PTSupportDialogWindowController::supportControllers() const
{
    QList<PTReportSendingViewController*> pages;
    for (const QPointer<PTReportSendingViewController>& page : m_pages)
        if (page)
            pages.append(page);
    return pages;
}

QList<PTSettingsWarning> PTSupportDialogWindowController::settingsWarnings() const
{
    // The cast gives null when the provider is gone or does not declare the interface; there are
    // then no warnings.
    auto* provider = qobject_cast<PTSettingsWarningProvider*>(m_settingsWarningsProvider.data());
    return provider ? provider->potentiallyMisconfiguredSettings() : QList<PTSettingsWarning> {};
}

void PTSupportDialogWindowController::setUpdateProvider(HVUpdateProvider* provider) { m_updateProvider = provider; }

HVUpdateProvider* PTSupportDialogWindowController::updateProvider() const { return m_updateProvider; }

void PTSupportDialogWindowController::loadWindowIfNeeded()
{
    if (m_window)
        return;
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("PTSupportDialog"));
    m_window->setWindowTitle(Localized("Support"));
    // This window does not count when Qt decides whether the last window has closed and the
    // application should quit.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);

    m_warnings = new QLabel(m_window);
    m_warnings->setWordWrap(true);
    m_warnings->setTextFormat(Qt::RichText);
    connect(m_warnings, &QLabel::linkActivated, this, &PTSupportDialogWindowController::settingsPaneRequested);
    m_pageList = new QListWidget(m_window);
    m_pageList->setMaximumWidth(200);
    m_stack = new QStackedWidget(m_window);
    connect(m_pageList, &QListWidget::currentRowChanged, this, &PTSupportDialogWindowController::selectPage);

    auto* pages = new QHBoxLayout;
    pages->addWidget(m_pageList);
    pages->addWidget(m_stack, 1);
    m_layout = new QVBoxLayout(m_window);
    m_layout->addWidget(m_warnings);
    m_layout->addLayout(pages, 1);
    m_window->resize(720, 520);

    // Puts pages that were set before the window existed into the new list and stack, and selects
    // the first one.
    setSupportControllers(supportControllers());
}

void PTSupportDialogWindowController::switchToController(const QMetaObject* pageType, const QString& message, bool allowsSendingUnmodifiedMessage)
{
    loadWindowIfNeeded();
    const QList<PTReportSendingViewController*> pages = supportControllers();
    // Without a match the selection stays, and the message below goes to the page already shown.
    if (pageType) {
        for (qsizetype index = 0; index < pages.size(); ++index) {
            if (pages[index]->metaObject()->inherits(pageType)) {
                selectPage(static_cast<int>(index));
                break;
            }
        }
    }
    PTReportSendingViewController* page = currentController();
    if (!page)
        return;
    // An empty message keeps what the page holds, e.g. a report filled in just before.
    if (!message.isEmpty())
        page->setInitialMessage(message);
    page->setAllowsSendingUnmodifiedMessage(allowsSendingUnmodifiedMessage);
}

PTReportSendingViewController* PTSupportDialogWindowController::currentController() const
{
    return m_stack ? qobject_cast<PTReportSendingViewController*>(m_stack->currentWidget()) : nullptr;
}

void PTSupportDialogWindowController::showWindow()
{
    // Must come first: both refreshes use widgets and the layout that are created here.
    loadWindowIfNeeded();
    refreshWarnings();
    refreshVacationWarning();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PTSupportDialogWindowController::showWindow(const QMetaObject* pageType, const QString& message, bool allowsSendingUnmodifiedMessage)
{
    switchToController(pageType, message, allowsSendingUnmodifiedMessage);
    showWindow();
}

void PTSupportDialogWindowController::close()
{
    if (m_window)
        m_window->close();
}

// Keeps list and stack on the same page, whichever side the change came from. Setting the row
// calls this again through currentRowChanged, and the row comparison ends that second call. The
// range check drops the -1 that the list reports when it has no current row, and index 0 when
// there are no pages.
void PTSupportDialogWindowController::selectPage(int index)
{
    if (index < 0 || index >= m_stack->count())
        return;
    m_stack->setCurrentIndex(index);
    if (m_pageList->currentRow() != index)
        m_pageList->setCurrentRow(index);
}

void PTSupportDialogWindowController::refreshWarnings()
{
    const QList<PTSettingsWarning> warnings = settingsWarnings();
    QString text;
    for (const PTSettingsWarning& warning : warnings) {
        // The label shows rich text, so each value is escaped. All four go into one arg() call, so
        // a "%2" inside a title is not taken for a placeholder.
        text += QStringLiteral("<p><b>%1</b> %2 <a href=\"%3\">%4</a></p>")
                    .arg(warning.title.toHtmlEscaped(), warning.message.toHtmlEscaped(),
                        warning.preferencePaneClassName.toHtmlEscaped(), Localized("Open Settings...").toHtmlEscaped());
    }
    m_warnings->setText(text);
    m_warnings->setVisible(!warnings.isEmpty());
}

std::optional<PTSupportDialogWindowController::DateRange> PTSupportDialogWindowController::vacation(const QDateTime& date) const
{
    for (const DateRange& range : m_vacationRanges)
        if (range.contains(date))
            return range;
    return std::nullopt;
}

void PTSupportDialogWindowController::refreshVacationWarning()
{
    const std::optional<DateRange> range = vacation(QDateTime::currentDateTime());
    // Deleting the notice clears the QPointer, so a later vacation can make a new one.
    if (m_vacationWarning && !range)
        delete m_vacationWarning;
    if (!range || m_vacationWarning)
        return;
    if (m_vacationWarningFactory) {
        m_vacationWarning = m_vacationWarningFactory(*range, m_window);
    } else {
        auto* notice = new QLabel(Localized("Support is on vacation until %1; replies will take longer than usual.")
                                      .arg(QLocale().toString(range->end.date(), QLocale::LongFormat)),
            m_window);
        notice->setWordWrap(true);
        m_vacationWarning = notice;
    }
    m_layout->insertWidget(0, m_vacationWarning);
}
