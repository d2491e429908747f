/*
 * Puts an introductory line above the form and, when a provider is set, extends the message field
 * of the base class's report with its text.
 */
#include "PlomtideUI/PTGenericSupportViewController.h"

#include "ZRCore/ZRLocalization.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PTGenericSupportViewController::PTGenericSupportViewController(QWidget* parent)
    : PTReportSendingViewController(parent)
{
    auto* subtitle = new QLabel(Localized("A question, a suggestion or a problem? Write to us."), this);
    subtitle->setWordWrap(true);
    contentLayout()->addWidget(subtitle);
}

QMap<QString, QString> PTGenericSupportViewController::reportFields() const
{
    QMap<QString, QString> fields = PTReportSendingViewController::reportFields();
    // Inserting under an existing key replaces the base's value, so one message remains: the typed
    // text, a blank line, then the provider's text.
    if (additionalReportStringProvider)
        fields.insert(QStringLiteral("message"), _messageTextView->toPlainText() + QStringLiteral("\n\n") + additionalReportStringProvider());
    return fields;
}
