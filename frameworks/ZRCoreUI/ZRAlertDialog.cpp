#include "ZRCoreUI/ZRAlertDialog.h"

#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// As on the platform the alerts come from: informational and warning alerts (the default style,
// used for plain questions) carry the application's icon; only critical ones the caution sign.
QIcon iconForStyle(ZRAlert::Style style, const QStyle* widgetStyle, const QWidget* widget)
{
    if (style != ZRAlert::Style::Critical && !QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    const QStyle::StandardPixmap pixmap
        = style == ZRAlert::Style::Critical ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    return widgetStyle->standardIcon(pixmap, nullptr, widget);
}

QLabel* wrappingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // A wrapping label alone asks for very little width; lines of about 50 characters read well.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * ZRAlertDialog::readableLineLength);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ZRAlertDialog::ZRAlertDialog(const ZRAlert& alert, QWidget* parent)
    : QDialog(parent)
{
    // The question goes in the body, where it is not cut off; the title names who asks.
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setResult(ZRAlertFirstButtonReturn);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(iconForStyle(alert.style, style(), this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* message = wrappingLabel(alert.messageText, this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);

    auto* texts = new QVBoxLayout;
    texts->addWidget(message);
    if (!alert.informativeText.isEmpty())
        texts->addWidget(wrappingLabel(alert.informativeText, this));
    if (alert.accessoryTextField) {
        m_textField = new QLineEdit(*alert.accessoryTextField, this);
        if (alert.accessoryTextFieldIsSecure)
            m_textField->setEchoMode(QLineEdit::Password);
        texts->addWidget(m_textField);
    }
    if (alert.showsSuppressionButton) {
        const QString title = alert.suppressionButtonTitle.isEmpty() ? Localized("Do not show this message again")
                                                                     : alert.suppressionButtonTitle;
        m_suppressionButton = new QCheckBox(title, this);
        texts->addWidget(m_suppressionButton);
    }

    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(texts, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttonRow);

    addButtons(alert.buttons.isEmpty() ? QStringList { Localized("OK") } : alert.buttons);
    // The first button sits at the trailing end, later ones before it.
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it)
        buttonRow->addWidget(*it);
    if (m_textField)
        m_textField->setFocus();
}

void ZRAlertDialog::addButtons(const QStringList& titles)
{
    const QString cancel = Localized("Cancel");
    for (int index = 0; index < titles.size(); ++index) {
        auto* button = new QPushButton(titles.at(index), this);
        const int response = ZRAlertFirstButtonReturn + index;
        button->setAutoDefault(false);
        button->setDefault(index == 0);
        connect(button, &QPushButton::clicked, this, [this, response] { done(response); });
        if (titles.at(index) == cancel)
            m_cancelResponse = response;
        m_buttons.append(button);
    }
    if (titles.size() == 1)
        m_cancelResponse = ZRAlertFirstButtonReturn;
}

void ZRAlertDialog::reject()
{
    // Escape and the close box answer as the Cancel button would; without one the alert stays.
    if (m_cancelResponse >= 0)
        done(m_cancelResponse);
}

ZRAlertResult ZRAlertDialog::alertResult() const
{
    ZRAlertResult answer;
    answer.response = result();
    answer.suppressionButtonChecked = m_suppressionButton && m_suppressionButton->isChecked();
    if (m_textField)
        answer.textFieldValue = m_textField->text();
    return answer;
}
