#pragma once

#include "PlomtideUI/PTSettingsWarning.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class HVUpdateProvider;
class PTReportSendingViewController;
class QLabel;
class QListWidget;
class QStackedWidget;

// The support dialog: a list of pages on the left, the chosen page on the right, and the
// settings that may explain a problem above them.
class PTSupportDialogWindowController : public QObject {
    Q_OBJECT
public:
    static PTSupportDialogWindowController& shared();

    explicit PTSupportDialogWindowController(QObject* parent = nullptr);
    ~PTSupportDialogWindowController() override;

    // The pages in order; the dialog owns them from now on and deletes pages it held before.
    void setSupportControllers(const QList<PTReportSendingViewController*>& pages);
    QList<PTReportSendingViewController*> supportControllers() const;

    // Held weakly; must implement PTSettingsWarningProvider (Q_INTERFACES).
    void setSettingsWarningsProvider(QObject* provider) { m_settingsWarningsProvider = provider; }
    QList<PTSettingsWarning> settingsWarnings() const;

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
    void selectPage(int index);

    QList<QPointer<PTReportSendingViewController>> m_pages;
    QPointer<QObject> m_settingsWarningsProvider;
    QPointer<HVUpdateProvider> m_updateProvider;
    QPointer<QWidget> m_window;
    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_warnings = nullptr;
};
