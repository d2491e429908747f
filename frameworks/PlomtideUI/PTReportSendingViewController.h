#pragma once

#include "PlomtideUI/PTFileDroppingTextView.h"

#include <QMap>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// A page of the support dialog: an e-mail field, a message and Send/Cancel. Subclasses add their
// own rows to `contentLayout()`, say where reports go and which fields they carry.
class PTReportSendingViewController : public QWidget {
    Q_OBJECT
public:
    explicit PTReportSendingViewController(QWidget* parent = nullptr);
    ~PTReportSendingViewController() override;

    // The page's entry in the dialog's list.
    virtual QString pageTitle() const;

    QString initialMessage() const { return m_initialMessage; }
    // Also replaces the message text.
    void setInitialMessage(const QString& message);
    bool allowsSendingUnmodifiedMessage() const { return m_allowsSendingUnmodifiedMessage; }
    void setAllowsSendingUnmodifiedMessage(bool allows) { m_allowsSendingUnmodifiedMessage = allows; }

    // Validation before sending; on failure the user is told why and false comes back.
    bool checkEmail();
    bool checkMessage();

    // Posts `fields` as a form to `url` and reports success (a 2xx answer). Only HTTPS, or plain
    // HTTP to this machine, is used: reports carry the user's e-mail address.
    void sendContent(const QMap<QString, QString>& fields, const QUrl& url, std::function<void(bool)> completionHandler);
    // A report that gets no answer for this long has failed.
    static constexpr int sendTimeoutMilliseconds = 20'000;
    // application/x-www-form-urlencoded, every reserved character percent-encoded.
    static QByteArray formEncoded(const QMap<QString, QString>& fields);
    // Posts `fields` form-encoded to `url`, HTTPS or HTTP to this machine only, within the send
    // timeout; `completion` learns whether a 2xx answer came, unless `context` is gone by then.
    static void postForm(QNetworkAccessManager* network, const QMap<QString, QString>& fields, const QUrl& url, const QObject* context,
        std::function<void(bool)> completion);
    bool isSending() const { return m_sending; }

    static bool isValidEmailAddress(const QString& text);
    static QString appVersionString();
    static QString osVersionString();

    QPushButton* sendButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progressIndicator = nullptr;

Q_SIGNALS:
    void cancelRequested();
    void reportSent();

protected:
    // What Send does: validate, then send `reportFields()` to `reportURL()`.
    virtual void send();
    virtual QUrl reportURL() const { return {}; }
    virtual QMap<QString, QString> reportFields() const;
    // Sends `fields` to `reportURL()`; `completion` learns the outcome before the user does: a
    // failure is shown, a success closes the dialog.
    void sendReport(const QMap<QString, QString>& fields, std::function<void(bool)> completion = {});

    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    // Pages that send nothing hide the address, the message and Send.
    void setSendingControlsVisible(bool visible);
    // Rows between the message and the buttons.
    QVBoxLayout* belowMessageLayout() const { return m_belowMessageLayout; }

    QLabel* _messageLabel = nullptr;
    PTFileDroppingTextView* _messageTextView = nullptr;
    QLineEdit* _emailField = nullptr;

private:
    void setSending(bool sending);

    QString m_initialMessage;
    bool m_allowsSendingUnmodifiedMessage = false;
    bool m_sending = false;
    QVBoxLayout* m_contentLayout = nullptr;
    QLabel* m_emailLabel = nullptr;
    QVBoxLayout* m_belowMessageLayout = nullptr;
    QNetworkAccessManager* m_network = nullptr;
};
