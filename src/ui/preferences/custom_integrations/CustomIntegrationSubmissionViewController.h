#pragma once

#include "TrovikCore/integration/CustomIntegration.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The sheet that sends one integration to the maker for review: a sample link, a comment and
// the sender's address, posted with the integration file attached.
class CustomIntegrationSubmissionViewController : public QDialog {
    Q_OBJECT
public:
    explicit CustomIntegrationSubmissionViewController(CustomIntegration* integration, QWidget* parent = nullptr);

    // Checks the fields (the link first), then posts; a refused field shakes and takes the focus.
    void submit();
    void cancel();
    void showHelp();
    QUrl submissionURL() const;
    // The form without the attachment, for the sample link given.
    QMap<QString, QString> form(const QUrl& sampleLink) const;

    QLineEdit* linkField() const { return _linkTextField; }
    QLineEdit* emailField() const { return _emailAddressTextField; }
    QPlainTextEdit* commentView() const { return _commentTextView; }
    QCheckBox* agreementCheckbox() const { return _agreementCheckbox; }
    QPushButton* submissionButton() const { return _submissionButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    void refuse(QWidget* field);
    void setPosting(bool posting);
    void received(bool success);

    QPointer<CustomIntegration> m_integration;
    QNetworkAccessManager* m_network = nullptr;
    QLineEdit* _linkTextField = nullptr;
    QLineEdit* _emailAddressTextField = nullptr;
    QPlainTextEdit* _commentTextView = nullptr;
    QCheckBox* _agreementCheckbox = nullptr;
    QPushButton* _submissionButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QProgressBar* _progressIndicator = nullptr;
};
