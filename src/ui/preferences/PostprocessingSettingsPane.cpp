/*
 * Builds the Postprocessing form as a column of framed sections and keeps it in step with the
 * preference store. User input goes one way: a control's clicked or activated signal calls a
 * PostprocessingChoices method, which writes the store. Display goes the other way: the store's
 * valueChanged signal leads to RootView::refresh(), which sets the controls again from the stored
 * values. The one piece of state held besides the widgets is the last accepted postprocessing
 * option, needed to step back when a hand-off to Vantile is stored while there are no presets.
 */
#include "PostprocessingSettingsPane.h"

#include "ui/shared_views/BetaBadge.h"
#include "PostprocessingChoices.h"
#include "ZRPostprocessingPreferencesViewController+CustomScriptEditorController.h"

#include "TrovikCore/postprocessing/SorvantaIntegration.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRSystemImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;
using Option = ZRPostprocessingPreference;
using Editor = ZRPostprocessingPreferencesViewController::CustomScriptEditorController;

// Left margin, in pixels, of a picker row that belongs to the toggle above it.
constexpr int indent = 20;

// A wrapped, dimmed note at 85% of the label's own point size, so a 10 pt font gives 8.5 pt and
// the note scales with the application font.
QLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A label with its symbol, as the form's rows are titled.
QWidget* symbolLabel(const QString& text, const QString& systemImage, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel(row);
    image->setPixmap(ZRSystemImage::icon(systemImage).pixmap(16, 16));
    image->setFixedSize(16, 16);
    layout->addWidget(image);
    layout->addWidget(new QLabel(text, row), 1);
    return row;
}

// Connects nothing; the section that creates the box decides what a click stores.
QCheckBox* toggle(const QString& text, const QString& systemImage, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setIcon(ZRSystemImage::icon(systemImage));
    return box;
}

// QComboBox has no call of its own for greying out one row, but its default model is a
// QStandardItemModel whose items can be disabled. With any other model the cast gives null and the
// row stays selectable. The index must name an existing row, since the item is used unchecked.
void disableItem(QComboBox* box, int index)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        model->item(index)->setEnabled(false);
}

// One group of the form: a header above a framed column of rows.
class Section : public QWidget {
public:
    // The header may arrive without a parent; it is adopted here, so the section deletes it.
    // m_rows is the layout of the inner card, which is why later rows land inside the frame and
    // not beside the header.
    Section(QWidget* header, QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        header->setParent(this);
        layout->addWidget(header);
        auto* card = new QFrame(this);
        card->setFrameShape(QFrame::StyledPanel);
        card->setAutoFillBackground(true);
        card->setBackgroundRole(QPalette::Base);
        m_rows = new QVBoxLayout(card);
        m_rows->setSpacing(8);
        layout->addWidget(card);
    }

    // Returned without a parent: the caller has to hand it to a Section or to a layout that takes
    // ownership.
    static QLabel* title(const QString& text)
    {
        auto* label = new QLabel(text);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    }

    // A picker row: its titled label on the left, the choices on the right.
    QComboBox* addPicker(const QString& text, const QString& systemImage, const QStringList& items, int leading = 0)
    {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(leading, 0, 0, 0);
        layout->addWidget(symbolLabel(text, systemImage, row), 1);
        auto* box = new QComboBox(row);
        box->addItems(items);
        layout->addWidget(box);
        // Only the combo box is returned, yet its parentWidget() is this whole row. Callers use
        // that to hide the label and the choices together, so the box must stay a direct child of
        // the row.
        addRow(row);
        return box;
    }

    // With the default alignment a row fills the width of the card; Qt::AlignLeft instead keeps a
    // widget at its natural width, as the script button needs.
    void addRow(QWidget* row, Qt::Alignment alignment = {})
    {
        row->setParent(m_rows->parentWidget());
        m_rows->addWidget(row, 0, alignment);
    }

private:
    QVBoxLayout* m_rows = nullptr;
};

// A program's card: what it is and whether it is installed.
class ApplicationInformationView : public QWidget {
public:
    // The dot has no colour until refresh() is called, so the owner must call it before the card
    // is shown.
    ApplicationInformationView(const QString& text, QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(this);
        icon->setPixmap(PostprocessingChoices::paneIcon().pixmap(48, 48));
        icon->setFixedSize(64, 64);
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        auto* description = new QLabel(text, this);
        description->setWordWrap(true);
        column->addWidget(description);
        auto* status = new QHBoxLayout;
        m_dot = new QLabel(this);
        m_dot->setFixedSize(8, 8);
        status->addWidget(m_dot);
        m_installed = new QLabel(Localized("Installed."), this);
        m_installed->setObjectName(QStringLiteral("installedStatus"));
        QFont bold = m_installed->font();
        bold.setBold(true);
        m_installed->setFont(bold);
        status->addWidget(m_installed);
        status->addStretch(1);
        column->addLayout(status);
        layout->addLayout(column, 1);
    }

    // The dot stays visible in both states, green or red, while the text can only say "Installed."
    // and is therefore hidden otherwise. The 4 px radius is half of the dot's fixed 8 px, which
    // makes it round.
    void refresh(bool installed)
    {
        m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(installed ? "#34c759" : "#ff3b30"));
        m_installed->setVisible(installed);
    }

private:
    QLabel* m_dot = nullptr;
    QLabel* m_installed = nullptr;
};

// The whole form; it reads the store afresh on every change.
class RootView : public QWidget {
public:
    explicit RootView(QWidget* parent)
        : QWidget(parent)
        , m_shownOption(E::postprocessingPreference.get())
    {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(16);
        layout->addWidget(appleMediaAppsSection());
        layout->addWidget(postprocessingSection());
        layout->addWidget(formatOptionsSection());
        layout->addWidget(vantileSection());
        layout->addWidget(sorvantaSection());
        layout->addStretch(1);
        // Has to come after all sections are built, because refresh() uses the control pointers
        // that they fill in.
        refresh();
        // The rule runs before the refresh, so that an option it takes back is already replaced in
        // the store when the controls are read from it. Passing this as context ends the
        // connection with the view, which the shared store may outlive.
        connect(&ZRPreferences::shared(), &ZRPreferences::valueChanged, this, [this](const QString& key) {
            if (key == E::postprocessingPreference.key())
                applyNoPresetsRule();
            refresh();
        });
    }

protected:
    // The programs may have come or gone while the window was closed.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        refresh();
    }

private:
    Section* appleMediaAppsSection()
    {
        auto* section = new Section(Section::title(Localized("Apple Media Apps")), this);
        m_addsToMediaApps = toggle(Localized("Add Downloaded Files to Apple Media Applications (iTunes/Music/TV)"), QStringLiteral("music.note.tv"), section);
        section->addRow(m_addsToMediaApps);
        m_mediaKind = section->addPicker(Localized("Set Media Kind"), QStringLiteral("film"), PostprocessingChoices::mediaKindTitles(), indent);
        // Uses clicked and not toggled: clicked comes from the user, while toggled would also fire
        // when refresh() calls setChecked and would write the value just read back to the store.
        connect(m_addsToMediaApps, &QCheckBox::clicked, this, [](bool on) { PostprocessingChoices::chooseAddsToMediaLibrary(on); });
        // The row number itself is what gets stored as the media kind, and refresh() turns it back
        // into a row, so reordering the titles would change the meaning of stored values.
        connect(m_mediaKind, &QComboBox::activated, this, [](int index) { PostprocessingChoices::chooseMediaKind(index); });
        return section;
    }

    Section* postprocessingSection()
    {
        auto* header = new QWidget;
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        headerLayout->addWidget(Section::title(Localized("Postprocessing")));
        headerLayout->addStretch(1);
        auto* help = new QPushButton(QStringLiteral("?"), header);
        QFont bold = help->font();
        bold.setBold(true);
        help->setFont(bold);
        help->setFixedSize(24, 24);
        // The 12 px radius is half of the fixed 24 px size, so the button is drawn as a circle;
        // change both together.
        help->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; border: 1px solid palette(mid); background: palette(button); }"));
        headerLayout->addWidget(help);
        connect(help, &QPushButton::clicked, this, [] { HelpBookManager::shared().openPage(QStringLiteral("postprocessing"), QStringLiteral("html")); });

        auto* section = new Section(header, this);
        m_option = section->addPicker(Localized("Postprocessing"), QStringLiteral("gearshape.2"), PostprocessingChoices::optionTitles());
        m_editScript = new QPushButton(ZRSystemImage::icon(QStringLiteral("pencil")), Localized("Edit Custom Script..."));
        section->addRow(m_editScript, Qt::AlignLeft);
        // The row is cast straight to the option, which works because the titles stand in
        // raw-value order. On a refusal nothing was stored, so no valueChanged arrives to correct
        // the form, although the box already shows the refused row. The explicit refresh() puts
        // the stored option back. When the choice is accepted, the change signal does the
        // updating.
        connect(m_option, &QComboBox::activated, this, [this](int index) {
            if (!PostprocessingChoices::chooseOption(Option(index))) {
                warnAboutMissingPresets();
                refresh();
            }
        });
        connect(m_editScript, &QPushButton::clicked, this, &RootView::editCustomScript);
        return section;
    }

    Section* formatOptionsSection()
    {
        auto* section = new Section(Section::title(Localized("Format Options")), this);
        // Rows map to formats by a plain cast in both directions, here on activation and in
        // refresh(), so the titles must keep the enum's order.
        m_audioFormat = section->addPicker(Localized("Preferred Audio Format"), QStringLiteral("speaker.wave.2"), PostprocessingChoices::audioFormatTitles());
        section->addRow(footnote(Localized("When using audio-only postprocessing option, Trovik will try to use the preferred audio format."), section));

        auto* av1Row = new QWidget;
        auto* av1Layout = new QHBoxLayout(av1Row);
        av1Layout->setContentsMargins(0, 0, 0, 0);
        m_av1InMP4 = toggle(Localized("Use MP4 container for AV1"), QStringLiteral("play.rectangle"), av1Row);
        av1Layout->addWidget(m_av1InMP4);
        av1Layout->addWidget(new BetaBadge(av1Row));
        av1Layout->addStretch(1);
        section->addRow(av1Row);
        section->addRow(footnote(Localized("AV1 is a video format used commonly by YouTube and other sites. It produces small file sizes while "
                                           "maintaining high quality. It is possible to embed this format in MP4, but playback requires M3 "
                                           "processor or higher."),
            section));
        connect(m_audioFormat, &QComboBox::activated, this, [](int index) { PostprocessingChoices::chooseAudioFormat(AudioFormatPreference(index)); });
        connect(m_av1InMP4, &QCheckBox::clicked, this, [](bool on) { PostprocessingChoices::chooseAV1InMP4(on); });
        return section;
    }

    Section* vantileSection()
    {
        auto* section = new Section(Section::title(Localized("Vantile")), this);
        m_vantileCard = new ApplicationInformationView(Localized("Vantile is a powerful media conversion utility. It allows you to quickly "
                                                                 "convert video, audio and images into various formats. Trovik can integrate "
                                                                 "with Vantile, allowing you to specify into which format to convert the "
                                                                 "downloaded file."),
            section);
        section->addRow(m_vantileCard);
        // Starts empty; refreshPresets() fills it, and fills it again on every refresh, because
        // the presets can change while the program runs.
        m_preset = section->addPicker(Localized("Preset"), QStringLiteral("tag"), {});
        m_presetRow = m_preset->parentWidget();
        // The path is read from the item's data and not looked up by row, so the extra rows ahead
        // of the presets do not matter here.
        connect(m_preset, &QComboBox::activated, this, [this](int index) { PostprocessingChoices::choosePreset(m_preset->itemData(index).toString()); });
        return section;
    }

    // Only the card: the program's libraries are not read yet.
    Section* sorvantaSection()
    {
        auto* header = new QWidget;
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        headerLayout->addWidget(Section::title(Localized("Sorvanta")));
        headerLayout->addWidget(new BetaBadge(header));
        headerLayout->addStretch(1);
        auto* section = new Section(header, this);
        m_sorvantaCard = new ApplicationInformationView(
            Localized("Sorvanta is a video library app. It allows you to organize your videos and watch them right within Sorvanta."), section);
        section->addRow(m_sorvantaCard);
        return section;
    }

    // Sets every control from the store and asks both integrations for their state again. It can
    // run at any time without writing anything back, since setChecked emits no clicked and
    // setCurrentIndex emits no activated, and those are the signals the choices are connected to.
    // A new control has to keep to the same kind of signal.
    void refresh()
    {
        const bool addsToMediaApps = E::addsFileToiTunesWhenDone.get();
        m_addsToMediaApps->setChecked(addsToMediaApps);
        m_mediaKind->parentWidget()->setVisible(addsToMediaApps);
        // The stored number is clamped to the rows there are: -1 shows row 0, and a number past
        // the end shows the last row. Only the display is clamped; the stored value stays as it
        // is.
        m_mediaKind->setCurrentIndex(qBound(0, E::iTunesMediaKind.get(), m_mediaKind->count() - 1));
        m_option->setCurrentIndex(int(E::postprocessingPreference.get()));
        m_editScript->setVisible(E::postprocessingPreference.get() == Option::CustomScript);
        m_audioFormat->setCurrentIndex(int(E::audioFormatPreference.get()));
        m_av1InMP4->setChecked(E::allowAV1InMP4.get());
        m_vantileCard->refresh(ZRVantileIntegration::shared().isAvailable());
        m_sorvantaCard->refresh(SorvantaIntegration::shared().isInstalled());
        refreshPresets();
    }

    // Rebuilds the preset list from scratch. Row 0 is a disabled "No Selection", row 1 a
    // separator, and the presets start at row 2. Row 0 is there to be shown when no stored preset
    // matches, not to be picked. Without any presets the whole row is hidden.
    void refreshPresets()
    {
        const QList<PostprocessingChoices::Preset> presets = PostprocessingChoices::presets();
        m_presetRow->setVisible(!presets.isEmpty());
        // Clearing and refilling moves the current index several times; the blocker keeps the box
        // from announcing those passing states.
        const QSignalBlocker blocker(m_preset);
        m_preset->clear();
        m_preset->addItem(Localized("No Selection"));
        disableItem(m_preset, 0);
        m_preset->insertSeparator(1);
        for (const PostprocessingChoices::Preset& preset : presets)
            m_preset->addItem(preset.title, preset.path);
        const int selected = PostprocessingChoices::indexOfPreset(presets, E::vantilePreset.get());
        // Skips the two leading rows: preset 0 sits at row 2 and preset 3 at row 5, while -1
        // (nothing stored, or a preset that is gone) falls back to row 0.
        m_preset->setCurrentIndex(selected < 0 ? 0 : selected + 2);
    }

    // The hand-off to the conversion program does not stick without a preset, by whatever road it was chosen.
    void applyNoPresetsRule()
    {
        // Catches a hand-off that reached the store without passing chooseOption(). If Extract
        // Audio Only was accepted last and Vantile is then stored with no presets, the audio
        // option is written back and the user is told why. If Vantile was already the accepted
        // option, for example because it was stored when the form was built, it is left alone even
        // when the presets have since vanished.
        const Option option = E::postprocessingPreference.get();
        if (option == Option::Vantile && PostprocessingChoices::presets().isEmpty() && m_shownOption != Option::Vantile) {
            // This write may announce the same key again and re-enter the rule. That ends at once,
            // because m_shownOption is not Vantile here, so the nested call merely accepts the
            // restored option.
            ZRPreferences::shared().perform([this] { E::postprocessingPreference.set(m_shownOption); });
            warnAboutMissingPresets();
            return;
        }
        // Reached only by options that passed the check, so m_shownOption is a value that can be
        // restored later.
        m_shownOption = option;
    }

    // Changes no setting: callers put the option back themselves. The answer is ignored because
    // the alert only informs.
    void warnAboutMissingPresets()
    {
        ZRAlert alert = PostprocessingChoices::noPresetsAlert();
        ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
    }

    // Each click makes a new editor, which deletes itself on closing, so no pointer to it is kept.
    // The modality is set before open() because Qt does not apply a change of modality to a window
    // that is already visible.
    void editCustomScript()
    {
        auto* editor = new Editor(this);
        editor->setWindowModality(Qt::WindowModal);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
    }

    // The last option the no-presets rule accepted, starting with the one stored when the form was
    // built. It can lag behind the store only while a refused hand-off is being undone.
    Option m_shownOption;
    QCheckBox* m_addsToMediaApps = nullptr;
    QComboBox* m_mediaKind = nullptr;
    QComboBox* m_option = nullptr;
    QPushButton* m_editScript = nullptr;
    QComboBox* m_audioFormat = nullptr;
    QCheckBox* m_av1InMP4 = nullptr;
    ApplicationInformationView* m_vantileCard = nullptr;
    ApplicationInformationView* m_sorvantaCard = nullptr;
    QComboBox* m_preset = nullptr;
    // The row around m_preset, kept so that the label disappears along with the box.
    QWidget* m_presetRow = nullptr;
};
} // namespace

PostprocessingSettingsPane::PostprocessingSettingsPane(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // All controls and connections live in RootView; the pane only hosts it without margins and
    // owns it as its parent.
    layout->addWidget(new RootView(this));
    // Wrapped notes would otherwise squeeze the pane to their narrowest.
    setMinimumWidth(600);
}

QString PostprocessingSettingsPane::paneName() const { return Localized("Postprocessing"); }

QIcon PostprocessingSettingsPane::paneIcon() const { return PostprocessingChoices::paneIcon(); }
