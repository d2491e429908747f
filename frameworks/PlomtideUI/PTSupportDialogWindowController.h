#pragma once

#include "PlomtideUI/PTSettingsWarning.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class HVUpdateProvider;
class PTReportSendingViewController;
class QLabel;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

// The support dialog: a list of pages on the left, the chosen page on the right, and the
// settings that may explain a problem above them.
class PTSupportDialogWindowController : public QObject {
    Q_OBJECT
public:
    // From `start` up to but not including `end`.
    struct DateRange {
        QDateTime start;
        QDateTime end;
        bool contains(const QDateTime& date) const { return date >= start && date < end; }
    };
    // Makes the notice shown above the pages while the maker is away.
    using VacationWarningFactory = std::function<QWidget*(const DateRange& range, QWidget* parent)>;

    static PTSupportDialogWindowController& shared();

    explicit PTSupportDialogWindowController(QObject* parent = nullptr);
    ~PTSupportDialogWindowController() override;

    // The pages in order; the dialog owns them from now on and deletes pages it held before.
    void setSupportControllers(const QList<PTReportSendingViewController*>& pages);
    QList<PTReportSendingViewController*> supportControllers() const;

    // Held weakly; must implement PTSettingsWarningProvider (Q_INTERFACES).
    void setSettingsWarningsProvider(QObject* provider) { m_settingsWarningsProvider = provider; }
    QList<PTSettingsWarning> settingsWarnings() const;

    void setKnownVacationDateRanges(const QList<DateRange>& ranges) { m_vacationRanges = ranges; }
    QList<DateRange> knownVacationDateRanges() const { return m_vacationRanges; }
    void setCustomVacationWarningViewControllerClass(VacationWarningFactory factory) { m_vacationWarningFactory = std::move(factory); }
    // The range `date` falls in, if any.
    std::optional<DateRange> vacation(const QDateTime& date) const;
    // The notice shown now; none outside a vacation.
    QWidget* vacationWarning() const { return m_vacationWarning; }

    void setUpdateProvider(HVUpdateProvider* provider);
    HVUpdateProvider* updateProvider() const;

    void loadWindowIfNeeded();
    QWidget* window() const { return m_window; }

    // Selects the first page of `pageType` (a PTReportSendingViewController subclass; none keeps
    // the current page). A non-empty `message` becomes that page's initial message.
    void switchToController(const QMetaObject* pageType, const QString& message, bool allowsSendingUnmodifiedMessage);
    PTReportSendingViewController* currentController() const;

    void showWindow();
    void showWindow(const QMetaObject* pageType, const QString& message, bool allowsSendingUnmodifiedMessage);
    void close();

Q_SIGNALS:
    // The user asked to open the settings pane that a warning names.
    void settingsPaneRequested(const QString& preferencePaneClassName);

private:
    void refreshWarnings();
    void refreshVacationWarning();
    void selectPage(int index);

    QList<QPointer<PTReportSendingViewController>> m_pages;
    QPointer<QObject> m_settingsWarningsProvider;
    QPointer<HVUpdateProvider> m_updateProvider;
    QPointer<QWidget> m_window;
    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_warnings = nullptr;
    QList<DateRange> m_vacationRanges;
    VacationWarningFactory m_vacationWarningFactory;
    QPointer<QWidget> m_vacationWarning;
    QVBoxLayout* m_layout = nullptr;
};
