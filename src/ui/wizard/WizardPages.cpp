/*
 * Builds the wizard's simpler pages and the symbol and title they share. The welcome, unavailable
 * and done pages fill their labels once, from the values given to their constructors, and do not
 * follow later changes. The link page is the live one: each edit goes to the model first, and the
 * field's error message is then worked out from what the model holds.
 */
#include "ui/wizard/WizardPages.h"

#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRLocalization.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int textWidth = 480;

QLabel* text(const QString& content, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    // A wrapped label's height depends on its width, so fixing the width gives the layout a
    // definite height to work with.
    label->setFixedWidth(textWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* picture(bool crossed, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(WizardPages::symbol(crossed, parent->palette()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QVBoxLayout* pictureLayout(QWidget* page)
{
    // Giving the layout its page as parent installs it there, so a page must call this once and
    // add its widgets to the result.
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignHCenter);
    return layout;
}

QLabel* errorText(const QString& content, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}
} // namespace

// Paints the mark on a transparent 128 by 128 pixmap in the palette's highlight colour. With
// crossed set, a red badge with a white cross goes on top.
QPixmap WizardPages::symbol(bool crossed, const QPalette& palette)
{
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Three sparkles, the wizard's mark.
    const auto sparkle = [&](QPointF centre, qreal radius) {
        QPainterPath path;
        path.moveTo(centre.x(), centre.y() - radius);
        // Each quarter curves towards the centre, which is its control point, and so gives a star
        // with four hollow sides. For centre (56, 64) and radius 44 the tips are at (56, 20),
        // (100, 64), (56, 108) and (12, 64).
        path.quadTo(centre, QPointF(centre.x() + radius, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() + radius));
        path.quadTo(centre, QPointF(centre.x() - radius, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() - radius));
        painter.fillPath(path, palette.color(QPalette::Highlight));
    };
    sparkle({ 56, 64 }, 44);
    sparkle({ 100, 26 }, 18);
    sparkle({ 102, 98 }, 12);
    if (crossed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x1c, 0x28));
        // Drawn after the sparkles because it lies over the smallest one. The circle has its
        // centre at (103, 103) and a radius of 21, which covers that sparkle completely, and the
        // cross runs from 94 to 112 about the same centre.
        painter.drawEllipse(QRectF(82, 82, 42, 42));
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(94, 94), QPointF(112, 112));
        painter.drawLine(QPointF(112, 94), QPointF(94, 112));
    }
    return pixmap;
}

QLabel* WizardPages::title(const QString& content, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

InitialView::InitialView(const QString& privacyNote, QWidget* parent)
    : QWidget(parent)
{
    QVBoxLayout* layout = pictureLayout(this);
    // Equal stretches above and below keep the content in the middle of the page's height.
    layout->addStretch(1);
    layout->addWidget(picture(false, this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(WizardPages::title(Localized("Welcome to Custom Integration wizard!"), this));
    // The privacy note comes from the caller, which knows whether the links leave this computer;
    // this page only shows it as the last line.
    for (const QString& line : { Localized("With just a few steps, Trovik is able to generate the necessary regex patterns for you."),
             Localized("You will need to enter several links from which you want to download content on the site."), privacyNote })
        layout->addWidget(text(line, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

AppleIntelligenceUnavailableView::AppleIntelligenceUnavailableView(const QString& reason, QWidget* parent)
    : QWidget(parent)
{
    QVBoxLayout* layout = pictureLayout(this);
    layout->addStretch(1);
    layout->addWidget(picture(true, this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(WizardPages::title(Localized("The pattern generator is not available."), this));
    // The reason is shown just as it is passed in, so it must already be text meant for the user.
    layout->addWidget(text(reason, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

LinkSetupView::LinkSetupView(CustomIntegrationWizardModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    auto* header = new QLabel(Localized("Enter %1 different links from the same site that lead to content you would like "
                                        "Trovik to download:")
                                  .arg(model.links().size()),
        this);
    header->setWordWrap(true);
    layout->addWidget(header);
    // Builds one group per link, in the model's order. The same index then addresses the model's
    // links, m_fields and m_messages, so the three must stay in step.
    for (int index = 0; index < model.links().size(); ++index) {
        auto* group = new QGroupBox(this);
        auto* form = new QFormLayout(group);
        // The field gets its text before textChanged is connected, so filling it from the model
        // does not write back to the model.
        auto* field = new QLineEdit(model.links().at(index).urlString, group);
        field->setPlaceholderText(QStringLiteral("https://"));
        form->addRow(QStringLiteral("#%1").arg(index + 1), field);
        QLabel* message = errorText(Localized("This is not a valid URL. Please correct it and try again."), group);
        message->hide();
        form->addRow(QString(), message);
        // The index is captured by value because the loop variable is gone by the time the user
        // types. The model is updated first, since updateMessage() reads the link back from it.
        connect(field, &QLineEdit::textChanged, this, [this, index](const QString& value) {
            m_model.setLinkText(index, value);
            updateMessage(index);
        });
        m_fields.append(field);
        m_messages.append(message);
        layout->addWidget(group);
    }
    layout->addStretch(1);
}

// Asks for the hidden flag rather than isVisible(), which would be false for every message while
// the page itself is not on screen.
bool LinkSetupView::showsMessage(int index) const { return !m_messages.at(index)->isHidden(); }

void LinkSetupView::updateMessage(int index)
{
    const CustomIntegrationWizardModel::Link& link = m_model.links().at(index);
    // An empty field shows no message, so an untouched form has no errors on it. The message is
    // separate from the confirmation button, which follows the model's validation().
    m_messages.at(index)->setVisible(!link.urlString.isEmpty() && !CustomIntegrationWizardModel::linkLooksValid(link));
}

DoneView::DoneView(const CustomIntegrationWizardModel::Result& result, QWidget* parent)
    : QWidget(parent)
{
    QVBoxLayout* layout = pictureLayout(this);
    layout->addStretch(1);
    layout->addWidget(picture(false, this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(WizardPages::title(Localized("All done!"), this));
    layout->addWidget(text(Localized("Review the generated results and adjust them if necessary."), this), 0, Qt::AlignHCenter);
    // Outside debug mode the page ends here, with a fixed gap of 40 pixels in place of the lower
    // stretch, and the generated values are not shown.
    if (!ZRAppSetup::isRunningInDebugMode()) {
        layout->addSpacing(40);
        return;
    }
    auto* group = new QGroupBox(this);
    group->setFixedWidth(640);
    auto* form = new QFormLayout(group);
    // Makes a value label owned by the group. Its text can be selected with the mouse, so a
    // pattern can be copied, and it wraps because the group's width is fixed.
    const auto value = [group](const QString& content) {
        auto* label = new QLabel(content, group);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        return label;
    };
    form->addRow(Localized("URL Regex"), value(result.urlRegex));
    form->addRow(Localized("Match Scope"), value(CustomIntegration::label(result.matching.scope)));
    form->addRow(Localized("Match Type"), value(CustomIntegration::label(result.matching.matching)));
    form->addRow(Localized("Match Regex"), value(result.matching.match));
    layout->addWidget(group, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
