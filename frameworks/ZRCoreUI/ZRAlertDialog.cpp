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

QStyle::StandardPixmap pixmapForStyle(ZRAlert::Style style)
{
    switch (style) {
    case ZRAlert::Style::Informational:
        return QStyle::SP_MessageBoxInformation;
    case ZRAlert::Style::Warning:
        return QStyle::SP_MessageBoxWarning;
    case ZRAlert::Style::Critical:
        return QStyle::SP_MessageBoxCritical;
    }
    return QStyle::SP_MessageBoxWarning;
}

QLabel* wrappingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ZRAlertDialog::ZRAlertDialog(const ZRAlert& alert, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(alert.messageText);
    setResult(ZRAlertFirstButtonReturn);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(pixmapForStyle(alert.style), nullptr, this).pixmap(iconSize));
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
