/*
 * Builds the Experimental pane and keeps it a mirror of the settings store. A click or a finished
 * edit writes the setting; the store's valueChanged signal then leads to refresh(), which reads
 * the values back into the controls. DelayRow handles an optional number with a check box and a
 * field, while settingSwitch() ties a plain check box to a boolean. The controls are created
 * first, then laid out in framed sections, and filled last by refresh().
 */
#include "ZRExperimentalFeaturesViewController.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Explanatory text in the placeholder colour at nine tenths of the label's size, so 10 points
// become 9.
QLabel* footer(const QString& text, QWidget* parent)
{
    QLabel* label = wrapped(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

// One section of the form: its rows in a framed group, its footer beneath.
QWidget* section(const QList<QWidget*>& rows, const QList<QLabel*>& footers, QWidget* parent)
{
    auto* container = new QWidget(parent);
    auto* group = new QFrame(container);
    group->setFrameShape(QFrame::StyledPanel);
    auto* groupLayout = new QVBoxLayout(group);
    // The rows were created as children of the pane; adding them to this layout makes them
    // children of the frame.
    for (QWidget* row : rows)
        groupLayout->addWidget(row);
    auto* layout = new QVBoxLayout(container);
    // The frame fills the section's full width, while the footers are inset by 8 pixels through
    // their own margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(group);
    for (QLabel* label : footers) {
        label->setParent(container);
        label->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(label);
    }
    return container;
}

// The lambda keeps a reference to `setting`, not a copy, so the setting must outlive the box.
QCheckBox* settingSwitch(const QString& title, const ZRPreference<bool>& setting, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    // clicked is used rather than toggled because setChecked() does not emit it; refresh() can
    // therefore update the box without writing the setting back. With `parent` as context, the
    // connection ends when the pane is destroyed.
    QObject::connect(box, &QCheckBox::clicked, parent, [box, &setting] {
        ZRPreferences::shared().perform([&] { setting.set(box->checkState() == Qt::Checked); });
    });
    return box;
}
} // namespace

// The row holds its setting by reference, so the setting must live longer than the row.
ZRExperimentalFeaturesViewController::DelayRow::DelayRow(const QString& title,
    const ZRPreference<std::optional<qint64>>& setting, QWidget* parent)
    : QWidget(parent)
    , m_setting(setting)
    , m_box(new QCheckBox(title, this))
    , m_field(new QLineEdit(this))
    , m_unit(new QLabel(Localized("seconds"), this))
{
    m_field->setAlignment(Qt::AlignRight);
    // Leaves room for five digits plus 16 pixels for the frame and margins: with digits 8 pixels
    // wide, 5 * 8 + 16 = 56. Longer numbers can still be typed and scroll inside the field.
    m_field->setFixedWidth(m_field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    // The stretch pushes the field and its unit to the right edge, away from the check box.
    layout->addStretch(1);
    layout->addWidget(m_field);
    layout->addWidget(m_unit);
    connect(m_box, &QCheckBox::clicked, this, &DelayRow::toggle);
    // editingFinished comes on Return or when the field loses focus, so half-typed numbers are not
    // stored.
    connect(m_field, &QLineEdit::editingFinished, this, &DelayRow::commitField);
    refresh();
}

void ZRExperimentalFeaturesViewController::DelayRow::refresh()
{
    // Having a value is what ticks the box, not its size: a stored 0 still shows a ticked box and
    // the field with 0.
    const std::optional<qint64> stored = m_setting.get();
    m_box->setChecked(stored.has_value());
    m_field->setVisible(stored.has_value());
    m_unit->setVisible(stored.has_value());
    // Text being typed is left alone when the store changes. Once the setting is gone the field is
    // hidden, so its text is reset to 5 even if it has the focus.
    if (!m_field->hasFocus() || !stored)
        m_field->setText(QLocale().toString(stored.value_or(tickedValue)));
}

void ZRExperimentalFeaturesViewController::DelayRow::toggle()
{
    const bool on = m_box->checkState() == Qt::Checked;
    // Unticking removes the number instead of keeping it, so ticking again starts from 5 and not
    // from the earlier value.
    ZRPreferences::shared().perform([&] { m_setting.set(on ? std::optional<qint64>(tickedValue) : std::nullopt); });
    // The row does not listen to the store itself, so it shows the new state directly.
    refresh();
}

void ZRExperimentalFeaturesViewController::DelayRow::commitField()
{
    bool parsed = false;
    // Read by the user's locale: in an English one "1,000" gives 1000, while "1.5" and an empty
    // field do not parse.
    const qint64 seconds = QLocale().toLongLong(m_field->text().trimmed(), &parsed);
    // The setting must still hold a value. Hiding the field after unticking can end an edit in it,
    // and without this test the late commit would bring the removed delay back.
    if (parsed && m_setting.get())
        ZRPreferences::shared().perform([&] { m_setting.set(seconds); });
    // Unreadable text goes back to the stored number.
    m_field->setText(QLocale().toString(m_setting.get().value_or(tickedValue)));
}

ZRExperimentalFeaturesViewController::ZRExperimentalFeaturesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    auto* header = new QFrame(this);
    // The background role is painted only when the widget fills its own background.
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::AlternateBase);
    auto* icon = new QLabel(header);
    icon->setPixmap(paneIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    QLabel* intro = wrapped(Localized("Trovik integrates with many sites that use a very diverse set of formats and features which means "
                                      "that introducing new features always risks that there will be issues with them for some content. "
                                      "This is why you are offered to turn off some of the features if they cause issues for you."), header);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    QLabel* note = footer(Localized("Please note, however, that you should report any issues that you encounter as sooner or later these "
                                    "feature will be considered stable and will be moved out of these experimental settings and it may "
                                    "not be possible to turn them off."), header);
    // footer() gave the note the placeholder colour; it keeps the smaller size but returns to the
    // normal text colour.
    note->setForegroundRole(QPalette::WindowText);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(intro);
    texts->addWidget(note);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(icon, 0, Qt::AlignTop);
    headerLayout->addLayout(texts, 1);

    m_downloadsDelay = new DelayRow(Localized("Delay between downloads"), E::delayBetweenDownloads, this);
    m_preparationsDelay = new DelayRow(Localized("Delay between link preparations"), E::delayBetweenPreparations, this);
    m_enableSABR = settingSwitch(Localized("Enable SABR streaming"), E::enableSABR, this);
    m_sabrUsesInitialWebResponse = settingSwitch(Localized("Use initial web response for SABR streaming"), E::sabrUsesInitialWebResponse, this);
    // Object names let findChild() reach the controls without relying on their translated titles.
    m_downloadsDelay->setObjectName(QStringLiteral("delayBetweenDownloads"));
    m_preparationsDelay->setObjectName(QStringLiteral("delayBetweenPreparations"));
    m_enableSABR->setObjectName(QStringLiteral("enableSABR"));
    m_sabrUsesInitialWebResponse->setObjectName(QStringLiteral("sabrUsesInitialWebResponse"));

    auto* form = new QVBoxLayout;
    form->setContentsMargins(16, 12, 16, 12);
    form->setSpacing(14);
    form->addWidget(section({ m_downloadsDelay },
        { footer(Localized("The delay is only applied between downloads. Initial downloads in the queue will be started without any delays."), this) },
        this));
    form->addWidget(section({ m_preparationsDelay },
        { footer(Localized("The delay is only applied between links that are serially processed. While a delay is set, every link "
                           "is prepared after the one before it. Links in the queue waiting to be processed will be marked as "
                           "'Queued for preparation...'."),
            this) },
        this));
    form->addWidget(section({ m_enableSABR, m_sabrUsesInitialWebResponse },
        { footer(Localized("YouTube is slowly moving to enforcing a custom streaming protocol (SABR). This option enables the use of "
                           "it. Please report any issues that may arise with this feature."),
              this),
            footer(Localized("Using initial web response uses the initial configuration embedded in the webpage instead of loading "
                             "player responses. This results in faster preparation time."),
                this),
            footer(Localized("No site built into this version streams over SABR yet; the switches are kept for the sites that will."), this) },
        this));
    // Takes up spare height, so the sections stay together at the top when the pane grows.
    form->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addLayout(form, 1);
    setMinimumWidth(600);

    // Whatever changes the store, here or elsewhere, shows at once.
    connect(&ZRPreferences::shared(), &ZRPreferences::valueChanged, this, [this](const QString& key) {
        // Built once, at the first change. A setting added to this pane has to be listed here and
        // read in refresh(), or changes made elsewhere will not show.
        static const QStringList keys { E::delayBetweenDownloads.key(), E::delayBetweenPreparations.key(), E::enableSABR.key(),
            E::sabrUsesInitialWebResponse.key() };
        if (keys.contains(key))
            refresh();
    });
    // The signal reports later changes alone, so the stored values have to be loaded once here.
    refresh();
}

QIcon ZRExperimentalFeaturesViewController::paneIcon() const { return QApplication::windowIcon(); }

void ZRExperimentalFeaturesViewController::refresh()
{
    m_downloadsDelay->refresh();
    m_preparationsDelay->refresh();
    m_enableSABR->setChecked(E::enableSABR.get());
    m_sabrUsesInitialWebResponse->setChecked(E::sabrUsesInitialWebResponse.get());
}
