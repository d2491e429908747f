#pragma once

#include "PlomtideUI/PTReportSendingViewController.h"
#include "TrovikCore/settings/ZRError.h"
#include "Updating/HVUpdateCheckResult.h"
#include "ZRCore/ZRPreference.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class PTFileAttachmentView;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class ZRDownloader;
class ZRTextPopover;

// The "Report a Link" page of the support dialog. Before a report leaves the machine it is
// checked: protected sites, sites whose reports are suspended, front pages, one report per
// site and run, and an up-to-date build.
class ZRURLReportingController : public PTReportSendingViewController {
    Q_OBJECT
public:
    // The maker's support server: reports go to "/support/report/trovik_url/" there, and the
    // list of suspended sites lies beside them.
    static inline const ZRPreference<QString> supportServer { "ZRSupportServer", QStringLiteral("https://www.maroveld.com") };
    static QUrl suspensionListURL();
    // Waiting longer for the list of suspended sites would only hold up nothing; it is retried on the next showing.
    static constexpr int suspensionListTimeoutMilliseconds = 20'000;

    // Host suffixes of services whose content is DRM-protected.
    static const QStringList& drmProtectedHosts();
    // Shared by every page for the run of the process.
    static QStringList hostsOfSentReports() { return _hostsOfSentReports; }
    static QStringList suspendedHostsReporting() { return _suspendedHostsReporting; }

    explicit ZRURLReportingController(QWidget* parent = nullptr);

    QString pageTitle() const override;
    QString subtitle() const;

    // Empties the form and its answers; the update state and the shared lists stay.
    void clear();
    // The form for a failed download: its link and error, read-only, and a prepared message.
    void fill(const ZRDownloader& downloader);
    // Warns about protected content and direct file links in the link field.
    void _validateLink();

    // What a report sends, by field name.
    QMap<QString, QString> reportFields() const override;

    QLineEdit* urlField() const { return _urlField; }
    QComboBox* errorTypePopUpButton() const { return _errorTypePopUpButton; }
    QWidget* errorTypeContainerView() const { return _errorTypeContainerView; }
    QComboBox* accountRequiredPopUpButton() const { return _accountRequiredPopUpButton; }
    QPushButton* accountRequiredHelpButton() const { return _accountRequiredHelpButton; }
    PTFileAttachmentView* attachmentView() const { return _attachmentView; }
    QWidget* attachmentEnclosingView() const { return _attachmentEnclosingView; }

    // Fetches the list of suspended sites; it replaces the shared list once it arrives whole.
    void fetchSuspensionList();

protected:
    void send() override;
    QUrl reportURL() const override;
    void showEvent(QShowEvent* event) override;

private:
    void viewDidAppear();
    void controlTextDidChange();
    void toggleAccountRequired();
    void showAccountHelp();
    void textViewDidReceiveDropOfFile(const QUrl& fileURL);

    bool _checkURL();
    bool _warnDRM();
    void checkForUpdates(bool sendEmail);
    void proceedWithUpdateResult(const HVUpdateCheckResult& result, bool sendEmail);
    void _showUpdateAvailableAlert();
    void _sendEmail();
    QString errorText() const;
    QString messageText() const;
    void selectErrorType(const std::optional<ZRError::ErrorType>& type);
    // The popover beside the link field, a wobble and the focus there.
    void refuseLink(const QString& explanation);

    PTFileAttachmentView* _attachmentView = nullptr;
    bool _didCheckForUpdates = false;
    bool _didFindUpdates = false;
    bool _didWarnAboutDirectFile = false;
    QPushButton* _accountRequiredHelpButton = nullptr;
    QLabel* _accountRequiredLabel = nullptr;
    QComboBox* _accountRequiredPopUpButton = nullptr;
    QWidget* _attachmentEnclosingView = nullptr;
    QLabel* _attachmentLabel = nullptr;
    QWidget* _errorTypeContainerView = nullptr;
    QComboBox* _errorTypePopUpButton = nullptr;
    QLineEdit* _urlField = nullptr;
    std::optional<QString> _downloaderClass; // the kind's name
    int _drmWarningCount = 0;
    std::optional<ZRError> _error;
    std::optional<QString> _additionalDebugInforation;
    QPointer<ZRTextPopover> m_linkPopover;
    QNetworkAccessManager* m_network = nullptr;

    static inline QStringList _hostsOfSentReports;
    static inline QStringList _suspendedHostsReporting;
};
