/*
 * Runs the form for reporting a link, from typing or prefilling to the finished report. Edits and
 * prefilled downloads both pass through _validateLink, which only warns, while send repeats the
 * protected-site check and adds the ones that refuse. A report leaves only after an update check
 * has found nothing newer; if none has finished, send starts one and its callback does the
 * sending. The suspended hosts and the hosts already reported are static, so they are common to
 * all pages and survive clear, which must run before a form is filled again.
 */
#include "ui/support/ZRURLReportingController.h"

#include "PlomtideUI/PTFileAttachmentView.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRTextPopover.h"
#include "ZRCoreUI/ZRViewAnimation.h"
#include "ZRMakerWebPages.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Positions in the login combo box, which must follow the order in which the constructor adds its
// items. Position 1, the "No" answer, needs no name because the code only asks for the other two.
constexpr int loginNotAnswered = 0;
constexpr int loginRequired = 2;
// 1024 * 1024 is 1,048,576 bytes. A reply of exactly that size is still accepted; one byte more
// aborts it.
constexpr qint64 suspensionListMaximumSize = 1024 * 1024;

// A link as the form takes it: it parses and names a host.
std::optional<QUrl> linkWithHost(const QString& text)
{
    // Strict mode rejects malformed text where Qt's default mode would try to repair it, so the
    // user is told about a typing mistake.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The host as the user wrote it: the checks below compare letter case as typed.
QString typedHost(const QString& text, const QUrl& url)
{
    const qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return url.host();
    QString authority = text.mid(start + 3);
    // The test for a negative index matters: truncate treats a negative position as zero, so a
    // link without "/", "?" or "#" would otherwise lose its whole host.
    authority.truncate(authority.indexOf(QRegularExpression(QStringLiteral("[/?#]"))) < 0
            ? authority.size()
            : authority.indexOf(QRegularExpression(QStringLiteral("[/?#]"))));
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    // A bracketed IPv6 address has colons of its own, so it is not cut here. It then differs from
    // QUrl's host, which has no brackets, and the last line falls back to that host.
    if (!authority.startsWith(QLatin1Char('[')) && authority.contains(QLatin1Char(':')))
        authority.truncate(authority.indexOf(QLatin1Char(':')));
    // The typed spelling is used only if it differs from the parsed host in nothing but letter
    // case. Anything else, such as an encoded international name, yields the parsed host.
    return authority.compare(url.host(), Qt::CaseInsensitive) == 0 ? authority : url.host();
}

// Looser than linkWithHost: a scheme is enough, so a link such as "magnet:?xt=..." passes here
// although it names no host. This lets extractors be looked up for such links, while _checkURL
// still insists on a host.
std::optional<QUrl> parsedLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// Null means either that the text is no link or that no extractor takes it; reportFields treats
// both alike.
const ZRDownloaderClass* extractorFor(const QString& text)
{
    const std::optional<QUrl> url = parsedLink(text);
    return url ? ZRDownloader::downloaderClass(*url) : nullptr;
}

// The same answer as the shell's alert about a failed protected download.
void openDRMArticleOnSecondButton(const ZRAlertResult& result)
{
    if (result.response == ZRAlertSecondButtonReturn)
        ZRMakerWebPages::open(ZRMakerWebPages::drmArticle);
}

// Gives "name" or "name - message". The message is added only where the error marks it as fit for
// a report, so keep that test if the format changes.
QString errorDescription(const ZRError& error)
{
    QString text = ZRError::name(error.type);
    if (error.messageBelongsInReport)
        text += QStringLiteral(" - ") + error.message;
    return text;
}
} // namespace

// setPath replaces whatever path the preference holds, so only its scheme, host and port count.
// reportURL works the same way.
QUrl ZRURLReportingController::suspensionListURL()
{
    QUrl url(supportServer.get());
    url.setPath(QStringLiteral("/support/report/trovik_url/suspended.json"));
    return url;
}

// The error combo box takes _errorTypeContainerView as its parent, and members are initialized in
// the order the class declares them. The container must therefore stay declared before the combo
// box.
ZRURLReportingController::ZRURLReportingController(QWidget* parent)
    : PTReportSendingViewController(parent)
    , _attachmentView(new PTFileAttachmentView)
    , _accountRequiredHelpButton(new QPushButton(QStringLiteral("?"), this))
    , _accountRequiredLabel(new QLabel(Localized("Login required:"), this))
    , _accountRequiredPopUpButton(new QComboBox(this))
    , _attachmentEnclosingView(new QWidget(this))
    , _attachmentLabel(new QLabel(Localized("Attachment:"), this))
    , _errorTypeContainerView(new QWidget(this))
    , _errorTypePopUpButton(new QComboBox(_errorTypeContainerView))
    , _urlField(new QLineEdit(this))
    , m_network(new QNetworkAccessManager(this))
{
    _urlField->setPlaceholderText(QStringLiteral("https://"));
    auto* subtitleLabel = new QLabel(subtitle(), this);
    subtitleLabel->setWordWrap(true);

    // "None" carries no item data, unlike the error types after it. errorText relies on that to
    // tell "nothing chosen" from a real type, and selectErrorType relies on it being at index 0.
    _errorTypePopUpButton->addItem(Localized("None"));
    for (ZRError::ErrorType type : ZRError::allErrorTypes())
        _errorTypePopUpButton->addItem(ZRError::localizedDescription(type), int(type));
    auto* errorRow = new QHBoxLayout(_errorTypeContainerView);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addWidget(new QLabel(Localized("Error:"), _errorTypeContainerView));
    errorRow->addWidget(_errorTypePopUpButton, 1);

    _accountRequiredPopUpButton->addItems({ Localized("Please choose..."), Localized("No, the video is freely accessible"),
        Localized("Yes, a login is needed to watch the video") });
    _accountRequiredHelpButton->setFixedWidth(_accountRequiredHelpButton->sizeHint().height());
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(_accountRequiredPopUpButton, 1);
    loginRow->addWidget(_accountRequiredHelpButton);

    auto* form = new QFormLayout;
    form->addRow(Localized("Link:"), _urlField);
    form->addRow(_errorTypeContainerView);
    form->addRow(_accountRequiredLabel, loginRow);
    contentLayout()->addWidget(subtitleLabel);
    contentLayout()->addLayout(form);

    _attachmentView->install(_attachmentEnclosingView);
    belowMessageLayout()->addWidget(_attachmentLabel);
    belowMessageLayout()->addWidget(_attachmentEnclosingView);

    // textEdited and activated fire for user actions only, not for setText or setCurrentIndex. So
    // clear and fill can set the fields without starting these handlers, and fill has to call
    // _validateLink itself.
    connect(_urlField, &QLineEdit::textEdited, this, &ZRURLReportingController::controlTextDidChange);
    connect(_accountRequiredPopUpButton, &QComboBox::activated, this, &ZRURLReportingController::toggleAccountRequired);
    connect(_accountRequiredHelpButton, &QPushButton::clicked, this, &ZRURLReportingController::showAccountHelp);
    connect(_messageTextView, &PTFileDroppingTextView::didReceiveDropOfFile, this,
        &ZRURLReportingController::textViewDidReceiveDropOfFile);
    // Comes last because it touches nearly every widget made above. It also hides the message and
    // attachment rows, so a new page starts in the same state as an emptied one.
    clear();
}

QString ZRURLReportingController::pageTitle() const { return Localized("Report a Link"); }

QString ZRURLReportingController::subtitle() const
{
    return Localized("A video not downloading for you? Report it to us and we'll do our best to fix it!");
}

void ZRURLReportingController::clear()
{
    setInitialMessage(QString());
    // Starts the count again, so the next form gets the milder warning text first.
    _drmWarningCount = 0;
    _additionalDebugInforation.reset();
    _error.reset();
    _downloaderClass.reset();
    _didWarnAboutDirectFile = false;
    _urlField->setEnabled(true);
    _urlField->clear();
    _messageTextView->clear();
    _errorTypePopUpButton->setEnabled(true);
    _errorTypePopUpButton->setCurrentIndex(0);
    _attachmentView->clear();
    _accountRequiredPopUpButton->setCurrentIndex(loginNotAnswered);
    // These rows stay hidden until the login question is answered; toggleAccountRequired brings
    // them back.
    for (QWidget* row : { static_cast<QWidget*>(_messageLabel), static_cast<QWidget*>(_messageTextView),
             static_cast<QWidget*>(_attachmentLabel), _attachmentEnclosingView })
        row->hide();
}

void ZRURLReportingController::fill(const ZRDownloader& downloader)
{
    // Must run first: it resets the stored error, class name and warnings, and would wipe whatever
    // was filled in before it.
    clear();
    const std::optional<ZRError>& error = downloader.error();
    QString description = QStringLiteral("none");
    if (error) {
        description = errorDescription(*error);
        if (error->additionalDebugInformation)
            description += QStringLiteral("\n\n") + *error->additionalDebugInformation;
    }
    // The error is copied, so the report can still be written after the download has left the
    // queue.
    _error = error;
    _additionalDebugInforation = error ? error->additionalDebugInformation : std::nullopt;
    _downloaderClass = downloader.downloaderClassName();

    // Disabling the field does more than block typing: _checkURL reads it as a sign that the link
    // came from a download and then skips the front-page test.
    _urlField->setEnabled(false);
    _urlField->setText(downloader.url().toString(QUrl::FullyEncoded));
    _errorTypePopUpButton->setEnabled(false);
    selectErrorType(error ? std::optional(error->type) : std::nullopt);

    QString message = QStringLiteral("Hello,\n\nthis link seems to have failed. Trovik reports that '") + description;
    if (const std::optional<QUrl> referer = downloader.refererURL())
        message += QStringLiteral("'. This link was referred from ") + referer->toString(QUrl::FullyEncoded)
            + QStringLiteral(" Please, try to fix it.\n\nBest regards,\n\n");
    else
        message += QStringLiteral("'. Please, try to fix it.\n\nBest regards,\n\n");
    _messageTextView->setPlainText(message);
    _validateLink();
}

void ZRURLReportingController::selectErrorType(const std::optional<ZRError::ErrorType>& type)
{
    // findData returns -1 for a type that is not in the list, and that falls back to "None" at
    // index 0.
    const int index = type ? _errorTypePopUpButton->findData(int(*type)) : 0;
    _errorTypePopUpButton->setCurrentIndex(index < 0 ? 0 : index);
}

void ZRURLReportingController::showEvent(QShowEvent* event)
{
    PTReportSendingViewController::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps the fetch and the update check to the times the application
    // itself shows the page.
    if (!event->spontaneous())
        viewDidAppear();
}

void ZRURLReportingController::viewDidAppear()
{
    fetchSuspensionList();
    checkForUpdates(false);
}

void ZRURLReportingController::fetchSuspensionList()
{
    QNetworkRequest request(suspensionListURL());
    request.setTransferTimeout(suspensionListTimeoutMilliseconds);
    QNetworkReply* reply = m_network->get(request);
    // The size is watched while data arrives, so an oversized reply is stopped early. abort makes
    // the reply finish with an error, which leads into the error branch below and leaves the
    // earlier list in place.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > suspensionListMaximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply] {
        // The access manager does not delete replies by itself, and this runs inside the reply's
        // own signal, so deletion has to wait for the event loop.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            ZRLog(QStringLiteral("Failed to check for URL reporting suspension: ") + reply->errorString());
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        if (!document.isObject()) {
            ZRLog(QStringLiteral("Failed to check for URL reporting suspension: ") + parseError.errorString());
            return;
        }
        const QJsonValue hosts = document.object().value(QStringLiteral("hosts"));
        const QJsonArray list = hosts.toArray();
        // toArray turns a value of another kind into an empty array, and all_of is true for an
        // empty one, hence the isArray test. {"hosts": []} is accepted and lifts every suspension,
        // while {"hosts": "a"} is logged and changes nothing.
        const bool allStrings = hosts.isArray() && std::all_of(list.begin(), list.end(), [](const QJsonValue& host) { return host.isString(); });
        if (!allStrings) {
            ZRLog(QStringLiteral("No list of hosts in ") + QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
            return;
        }
        QStringList suspended;
        for (const QJsonValue& host : list)
            suspended.append(host.toString());
        _suspendedHostsReporting = suspended;
    });
}

void ZRURLReportingController::controlTextDidChange()
{
    const QString text = _urlField->text().trimmed();
    // Written back only if trimming changed something, because setText moves the cursor to the end
    // and would disturb editing in the middle of a link.
    if (text != _urlField->text())
        _urlField->setText(text);
    const std::optional<QUrl> url = parsedLink(text);
    const ZRDownloaderClass* extractor = url ? ZRDownloader::downloaderClass(*url) : nullptr;
    if (extractor) {
        _downloaderClass = extractor->name;
        const QList<ZRDownloader*> queue = ZRDownloadsController::shared().downloaders();
        // A download matches by its own link or by the page it was referred from, so pasting
        // either one brings up its error.
        const auto match = std::find_if(queue.cbegin(), queue.cend(), [&url](const ZRDownloader* downloader) {
            return downloader->url() == *url || downloader->refererURL() == *url;
        });
        if (match != queue.cend() && (*match)->error()) {
            _error = (*match)->error();
            _additionalDebugInforation = _error->additionalDebugInformation;
            selectErrorType(_error->type);
        }
        // Shown again for a link the engine knows, so its failure can be told.
        _errorTypeContainerView->setVisible(true);
    } else {
        _errorTypeContainerView->setVisible(false);
        _downloaderClass.reset();
    }
    _validateLink();
}

void ZRURLReportingController::_validateLink()
{
    const std::optional<QUrl> url = parsedLink(_urlField->text());
    // The order decides which alert appears: a protected site ends the check, so one link never
    // raises both warnings. The direct-file warning comes once per form, until clear resets its
    // flag.
    if (!url || _warnDRM() || _didWarnAboutDirectFile || !HTTPDirectDownloader::isDirectMediaURL(*url))
        return;
    ZRAlert alert;
    alert.messageText = Localized("This link leads directly to some download. Please make sure that you include a link to the "
                                  "original site and steps how did you retrieve this link in the message below.");
    alert.informativeText = Localized("Many links like this require certain context in order to be downloaded.");
    alert.addOKButton();
    ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
    _didWarnAboutDirectFile = true;
}

bool ZRURLReportingController::_warnDRM()
{
    const std::optional<QUrl> url = linkWithHost(_urlField->text());
    if (!url)
        return false;
    const QString host = typedHost(_urlField->text(), *url);
    const QStringList& hosts = drmProtectedHosts();
    if (std::none_of(hosts.cbegin(), hosts.cend(), [&host](const QString& suffix) { return host.endsWith(suffix); }))
        return false;
    // Counts every warning, both those from editing and those from send. The first and second show
    // the factual text; from the third on the other text is used.
    ++_drmWarningCount;
    ZRAlert alert;
    if (_drmWarningCount < 3) {
        alert.messageText = Localized("This website is known to encrypt their content using DRM protection that cannot be decrypted.");
        alert.informativeText = Localized("You may try using the User-Guided Extraction, but it is highly unlikely that it will work.");
    } else {
        alert.messageText = QStringLiteral("Oh, come on! What's the point of reporting something that is known not to work?!");
        alert.informativeText = QStringLiteral(
            "Isn't it a bit pointless to send me a report that we both know that there's nothing to be done about it?");
    }
    alert.buttons = { Localized("OK"), Localized("More Information...") };
    ZRAlertPresenter::shared().present(alert, window(), openDRMArticleOnSecondButton);
    return true;
}

void ZRURLReportingController::send()
{
    // The login question comes before all other checks, since the message field appears only once
    // it has been answered.
    if (_accountRequiredPopUpButton->currentIndex() == loginNotAnswered) {
        for (QWidget* control : { static_cast<QWidget*>(_accountRequiredLabel), static_cast<QWidget*>(_accountRequiredPopUpButton),
                 static_cast<QWidget*>(_accountRequiredHelpButton) })
            ZRViewAnimation::of(control)->wobble();
        return;
    }
    // An update found earlier blocks sending for as long as this page exists, because clear leaves
    // the flag alone.
    if (_didFindUpdates) {
        _showUpdateAvailableAlert();
        return;
    }
    // Each check tells the user what is wrong, and the chain stops at the first that fails, so
    // only one complaint shows at a time. A protected site ends here too, however often it is
    // tried.
    if (_warnDRM() || !checkEmail() || !_checkURL() || !checkMessage())
        return;
    if (_didCheckForUpdates && !_didFindUpdates) {
        _sendEmail();
        return;
    }
    // Cancel is locked only while a send waits for the update check; proceedWithUpdateResult
    // unlocks it again.
    cancelButton->setEnabled(false);
    checkForUpdates(true);
}

void ZRURLReportingController::refuseLink(const QString& explanation)
{
    // Closes the popover of an earlier refusal so that they don't pile up. The pointer is a
    // QPointer and turns null if the popover has already been deleted.
    if (m_linkPopover)
        m_linkPopover->close();
    m_linkPopover = new ZRTextPopover(explanation, _urlField, std::nullopt, ZRTextPopover::Edge::Right);
    m_linkPopover->show();
    ZRViewAnimation::of(_urlField)->wobble();
    _urlField->setFocus();
}

bool ZRURLReportingController::_checkURL()
{
    const std::optional<QUrl> url = linkWithHost(_urlField->text());
    if (!url) {
        refuseLink(Localized("The entered link isn't valid."));
        return false;
    }
    const QString host = typedHost(_urlField->text(), *url);
    QString bareHost = host;
    if (bareHost.startsWith(QLatin1String("www.")))
        bareHost.remove(0, 4);
    if (_suspendedHostsReporting.contains(bareHost.toLower())) {
        ZRAlert alert;
        alert.messageText = Localized("We are currently aware of issues with %@ support and are actively working on a fix.")
                                .replace(QLatin1String("%@"), host);
        alert.informativeText = Localized("Please do not submit additional reports. Once the issue is fixed, an update will be released.");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        return false;
    }
    QString path = url->path();
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty() && url->fragment().isEmpty() && _urlField->isEnabled()) {
        refuseLink(Localized("Please, enter a link that leads to a particular video. Many sites are in languages foreign to me, "
                             "which makes it hard for me to find a video to test Trovik with."));
        return false;
    }
    // Uses the parsed host, the same form that _sendEmail stores, so the two must be changed
    // together.
    if (_hostsOfSentReports.contains(url->host())) {
        refuseLink(Localized("You have already sent a report for this site.") + QStringLiteral("\n\n")
            + Localized("Please, only send one report per site. Every report gets read and replied to, there's no reason send "
                        "multiple reports for the same issue."));
        return false;
    }
    return true;
}

void ZRURLReportingController::checkForUpdates(bool sendEmail)
{
    sendButton->setEnabled(false);
    progressIndicator->setVisible(true);
    // The answer may arrive after the page has been destroyed. The guarded pointer is then null
    // and the callback does nothing.
    const QPointer<ZRURLReportingController> page(this);
    HVUpdateProvider::shared().checkForUpdates(false, [page, sendEmail](const HVUpdateCheckResult& result) {
        if (!page)
            return;
        if (!sendEmail)
            page->sendButton->setEnabled(true);
        page->proceedWithUpdateResult(result, sendEmail);
    });
}

void ZRURLReportingController::proceedWithUpdateResult(const HVUpdateCheckResult& result, bool sendEmail)
{
    cancelButton->setEnabled(true);
    progressIndicator->setVisible(false);
    switch (result.status) {
    case HVUpdateCheckResult::Status::NoUpdate:
    // Having no update source counts as being up to date; otherwise such a build could never send
    // a report.
    case HVUpdateCheckResult::Status::NoUpdateSource:
        _didCheckForUpdates = true;
        _didFindUpdates = false;
        sendButton->setEnabled(true);
        if (sendEmail)
            _sendEmail();
        return;
    case HVUpdateCheckResult::Status::Failed: {
        ZRAlert alert;
        alert.messageText = Localized("Trovik cannot check if there are updates available.");
        alert.informativeText = Localized("Before sending a report, Trovik needs to check whether there are any updates available. "
                                          "The issue you are about to report may already be fixed. Please check your Internet "
                                          "connection and try again.");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        // A failed check counts as no check, so the next send tries again instead of passing on an
        // unknown state.
        _didCheckForUpdates = false;
        _didFindUpdates = false;
        sendButton->setEnabled(true);
        return;
    }
    case HVUpdateCheckResult::Status::UpdateAvailable:
        _didCheckForUpdates = true;
        _didFindUpdates = true;
        _showUpdateAvailableAlert();
        return;
    }
}

void ZRURLReportingController::_showUpdateAvailableAlert()
{
    ZRAlert alert;
    alert.messageText = Localized("An update is available. Please update your copy of Trovik and try the download again before "
                                  "submitting a report.");
    alert.informativeText = Localized("Each update brings various improvements and fixes. The issue you are about to report might "
                                      "already be fixed.");
    alert.buttons = { Localized("OK"), Localized("Update...") };
    ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult& result) {
        if (result.response == ZRAlertSecondButtonReturn)
            HVUpdateProvider::shared().checkForUpdates(true);
    });
}

void ZRURLReportingController::_sendEmail()
{
    const std::optional<QUrl> url = parsedLink(_urlField->text());
    // The host is taken before sending, since the field may hold another link by the time the
    // answer comes. It is recorded only on success, so a failed report can be tried again.
    const QString host = url ? url->host() : QString();
    sendReport(reportFields(), [host](bool success) {
        if (success && !host.isEmpty())
            _hostsOfSentReports.append(host);
    });
}

QString ZRURLReportingController::errorText() const
{
    QString text;
    // A stored error wins over the combo box because it may carry a message. The result looks like
    // "name - message [class]", followed by the debug information on a new line if there is any.
    if (_error) {
        text = errorDescription(*_error);
    } else {
        const QVariant type = _errorTypePopUpButton->currentData();
        text = type.isValid() ? ZRError::name(static_cast<ZRError::ErrorType>(type.toInt())) : QStringLiteral("unknown");
    }
    if (_downloaderClass)
        text += QStringLiteral(" [") + *_downloaderClass + QLatin1Char(']');
    if (_additionalDebugInforation)
        text += QStringLiteral("\nAdditional Debug Information: ") + *_additionalDebugInforation;
    return text;
}

QString ZRURLReportingController::messageText() const
{
    // The engine's kinds have no per-site options yet, so no options block follows the summary.
    const bool loginIsRequired = _accountRequiredPopUpButton->currentIndex() == loginRequired;
    // Anything but the "Yes" answer is written as "false". send has already turned away an
    // unanswered question, so there it stands for a real "No".
    return _messageTextView->toPlainText() + QStringLiteral("\n\n====================\nLogin Required: ")
        + (loginIsRequired ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("\n")
        + ZRApplicationPreferences::shortenedLogString();
}

QMap<QString, QString> ZRURLReportingController::reportFields() const
{
    QMap<QString, QString> fields {
        { QStringLiteral("message"), messageText() },
        { QStringLiteral("url"), _urlField->text() },
        { QStringLiteral("error"), errorText() },
        { QStringLiteral("app_name"), QStringLiteral("Trovik 4") },
        { QStringLiteral("app_version"), appVersionString() },
        { QStringLiteral("os_version"), osVersionString() },
        { QStringLiteral("email"), _emailField->text() },
        { QStringLiteral("type"), extractorFor(_urlField->text()) ? QStringLiteral("URL Report") : QStringLiteral("URL Request") },
    };
    // Both attachment fields are present or absent together. If the contents cannot be given, the
    // name is still sent, with an empty attachment.
    if (const std::optional<QUrl> file = _attachmentView->fileURL()) {
        fields.insert(QStringLiteral("attachment"), _attachmentView->base64EncodedContents().value_or(QString()));
        fields.insert(QStringLiteral("attachment_name"), QFileInfo(file->toLocalFile()).fileName());
    }
    return fields;
}

QUrl ZRURLReportingController::reportURL() const
{
    QUrl url(supportServer.get());
    url.setPath(QStringLiteral("/support/report/trovik_url/"));
    return url;
}

void ZRURLReportingController::toggleAccountRequired()
{
    const int answer = _accountRequiredPopUpButton->currentIndex();
    if (answer == loginNotAnswered)
        return;
    // isHidden asks whether the row itself was hidden, regardless of its parents. The rows fade in
    // on the first answer only, and changing the answer later leaves them as they are.
    if (_messageLabel->isHidden()) {
        for (QWidget* row : { static_cast<QWidget*>(_messageLabel), static_cast<QWidget*>(_messageTextView),
                 static_cast<QWidget*>(_attachmentLabel), _attachmentEnclosingView })
            ZRViewAnimation::of(row)->showWithFadeIn();
    }
    if (answer == loginRequired)
        showAccountHelp();
}

void ZRURLReportingController::showAccountHelp()
{
    const QString text = QStringList {
        Localized("Please note that we can only provide limited support for content we do not have access to."),
        Localized("If the site offers a free trial without credit card requirement, please include instructions how to sign up and "
                  "we can create our own account."),
        Localized("In case there is no such option, please keep in mind that without some temporary login information we will not "
                  "be able to help - please try using the User-Guided Extraction."),
    }.join(QStringLiteral("\n\n"));
    auto* popover = new ZRTextPopover(text, _accountRequiredHelpButton, _accountRequiredHelpButton->rect(), ZRTextPopover::Edge::Left);
    QList<ZRTextPopover::Action> actions;
    // Only web links reach the built-in browser.
    const std::optional<QUrl> url = linkWithHost(_urlField->text());
    // The link is copied into the action, which may run long after this method has returned.
    if (url && (url->scheme() == QLatin1String("https") || url->scheme() == QLatin1String("http")))
        actions.append({ Localized("Open in User-Guided Extraction..."),
            [url = *url] { ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(url); } });
    actions.append({ Localized("Show Help..."), [] { HelpBookManager::shared().openPage(QStringLiteral("login"), QStringLiteral("html")); } });
    popover->setActions(actions);
    popover->show();
}

void ZRURLReportingController::textViewDidReceiveDropOfFile(const QUrl& fileURL) { _attachmentView->setFileURL(fileURL); }
