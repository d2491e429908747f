// Both forms of the Postprocessing pane: the same choice writes the same keys, and the newer
// form follows the store when something else changes it.
#include "preferences/SettingsTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/PostprocessingSettingsPane.h"
#include "ui/preferences/ZRPostprocessingPreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Classic = ZRPostprocessingPreferencesViewController;
using Form = PostprocessingSettingsPane;
using E = ZREnginePreferences;

// Both the cleanup and the comparison work from this list. A key missing here would survive from
// one choice to the next, and a difference in it would go unnoticed.
const QStringList paneKeys { "postprocessingPreference", "audioFormatPreference", "vantilePreset", "addsFileToiTunesWhenDone",
    "iTunesMediaKind", "allowAV1InMP4", "stitchMultiPartDownloadsWithVantile" };

// Configures the program and creates two presets, then returns the path of the TV preset, which is
// the form in which a chosen preset is stored.
QString presetsFixture()
{
    E::vantileApplicationPath.set(QStringLiteral("/bin/true"));
    const QString folder = ZRVantileIntegration::shared().presetsFolder();
    QDir().mkpath(folder);
    for (const char* name : { "Phone.preset", "TV.preset" }) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        // Opening for writing is enough to create the file. It stays empty, as these tests use
        // only its name.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return folder + QStringLiteral("/TV.preset");
}

// Removes the keys instead of writing defaults, so a later read can tell "never written" from
// "written as false". Preset files stay on disk; only the path of the program is cleared.
void forgetPaneKeys()
{
    for (const QString& key : paneKeys)
        ZRPreferences::shared().remove(key);
    E::vantileApplicationPath.set(std::nullopt);
}

QVariantMap storedPaneKeys()
{
    QVariantMap values;
    for (const QString& key : paneKeys) {
        // Keys without a stored value are left out, so an empty map means that nothing was
        // written.
        if (const QVariant value = storedSetting(key); value.isValid())
            values.insert(key, value);
    }
    return values;
}

// The combo boxes and check boxes of a pane, in the order the pane made them.
QComboBox* popUp(const QWidget& pane, int index) { return pane.findChildren<QComboBox*>().at(index); }
QCheckBox* checkBox(const QWidget& pane, int index) { return pane.findChildren<QCheckBox*>().at(index); }

void choose(QComboBox* box, int index)
{
    // The activated() signal has to be emitted by hand because a change made in code does not send
    // it.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void click(QCheckBox* box) { box->click(); }

// The classic pane makes: option, audio format, preset, media kind; stitch, adds to media apps.
// The newer one: media kind, option, audio format, preset; adds to media apps, AV1.
struct Choice {
    // Shown in failure messages, and also read by the test: a name ending in "refused" marks a
    // choice that must store nothing.
    const char* name;
    // Whether the program and its presets are set up before each form is tried.
    bool withPresets;
    // The same user action for each form, kept as two functions because the controls sit at
    // different positions.
    std::function<void(Classic&)> inClassic;
    std::function<void(Form&)> inForm;
};

// Each row runs once per form from a cleared store. A new row must store at least one key unless
// its name ends in "refused".
const Choice choices[] = {
    { "convert to MP4", false, [](Classic& p) { choose(popUp(p, 0), 1); }, [](Form& p) { choose(popUp(p, 1), 1); } },
    { "audio only", false, [](Classic& p) { choose(popUp(p, 0), 2); }, [](Form& p) { choose(popUp(p, 1), 2); } },
    { "custom script", false, [](Classic& p) { choose(popUp(p, 0), 4); }, [](Form& p) { choose(popUp(p, 1), 4); } },
    { "hand-off without presets is refused", false, [](Classic& p) { choose(popUp(p, 0), 3); }, [](Form& p) { choose(popUp(p, 1), 3); } },
    { "hand-off with presets", true, [](Classic& p) { choose(popUp(p, 0), 3); }, [](Form& p) { choose(popUp(p, 1), 3); } },
    { "MP3", false, [](Classic& p) { choose(popUp(p, 1), 1); }, [](Form& p) { choose(popUp(p, 2), 1); } },
    { "original audio format", false, [](Classic& p) { choose(popUp(p, 1), 2); }, [](Form& p) { choose(popUp(p, 2), 2); } },
    { "second preset", true,
        [](Classic& p) {
            // Index 3 has two meanings here: the hand-off in the option box, then TV in the preset
            // box, after the title, the blank entry and Phone.
            choose(popUp(p, 0), 3);
            choose(popUp(p, 2), 3);
        },
        [](Form& p) {
            choose(popUp(p, 1), 3);
            choose(popUp(p, 3), 3);
        } },
    { "media apps as TV show", false,
        [](Classic& p) {
            click(checkBox(p, 1));
            choose(popUp(p, 3), 3);
        },
        [](Form& p) {
            click(checkBox(p, 0));
            choose(popUp(p, 0), 3);
        } },
    { "media apps on, then off", false,
        [](Classic& p) {
            click(checkBox(p, 1));
            // The second click leaves the key stored as false instead of absent, so this row still
            // counts as having written something.
            click(checkBox(p, 1));
        },
        [](Form& p) {
            click(checkBox(p, 0));
            click(checkBox(p, 0));
        } },
};
} // namespace

TEST(PostprocessingSettingsPane, BothFormsWriteTheSameKeysForTheSameChoice)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        forgetPaneKeys();
        if (choice.withPresets)
            presetsFixture();
        // The presenter lives through the whole loop and its list keeps growing, so alerts are
        // counted as differences.
        const qsizetype alertsBefore = alerts.asked().size();
        {
            // The inner scope destroys the classic pane before the store is read and cleared, so
            // it cannot react to what the newer form does.
            Classic classic;
            classic.loadPreferences();
            classic.show();
            choice.inClassic(classic);
        }
        const QVariantMap classicKeys = storedPaneKeys();
        const qsizetype classicAlerts = alerts.asked().size() - alertsBefore;

        forgetPaneKeys();
        if (choice.withPresets)
            presetsFixture();
        {
            // Unlike the classic pane, this form gets no load call: making and showing it is
            // enough.
            Form form;
            form.show();
            choice.inForm(form);
        }
        EXPECT_EQ(storedPaneKeys(), classicKeys);
        // Only the refused hand-off leaves the store as it was.
        EXPECT_EQ(classicKeys.isEmpty(), QByteArray(choice.name).endsWith("refused"));
        // For the refused row, starting from 0 alerts, the classic pane brings the total to 1 and
        // the form to 2, so 2 - 0 - 1 equals the classic count of 1.
        EXPECT_EQ(alerts.asked().size() - alertsBefore - classicAlerts, classicAlerts);
    }
    // Equal counts would also hold if neither form had asked, so this makes sure that the refusal
    // alert did appear.
    EXPECT_TRUE(alerts.askedMessages().contains(QStringLiteral("There are no available presets.")));
}

TEST(PostprocessingSettingsPane, FollowsTheStoreAndRefusesTheHandOffWithoutPresetsFromAnywhere)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    Form form;
    form.show();
    QPushButton* edit = nullptr;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        // The newer form titles this button differently from the classic pane's "Edit Script...".
        if (button->text() == QStringLiteral("Edit Custom Script..."))
            edit = button;
    }
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(popUp(form, 0)->isVisible()) << "media kind without adding to the media apps";
    EXPECT_FALSE(popUp(form, 3)->isVisible()) << "preset picker without presets";

    // Changed elsewhere, as the application's menu does.
    ZRPreferences::shared().perform([] { E::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript); });
    // No events are processed between the change and these checks, so the form has to be up to
    // date when perform() returns.
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(popUp(form, 1)->currentIndex(), 4);
    ZRPreferences::shared().perform([] { E::addsFileToiTunesWhenDone.set(true); });
    EXPECT_TRUE(popUp(form, 0)->isVisible());

    ZRPreferences::shared().perform([] { E::postprocessingPreference.set(ZRPostprocessingPreference::Vantile); });
    // The value was written by code and not chosen in the form, yet it is set back to the last
    // accepted one before perform() returns.
    EXPECT_EQ(E::postprocessingPreference.get(), ZRPostprocessingPreference::CustomScript);
    EXPECT_EQ(alerts.askedMessages(), QStringList { "There are no available presets." });
    EXPECT_EQ(popUp(form, 1)->currentIndex(), 4);

    // Once presets exist the hand-off sticks, and the picker lists them.
    const QString tv = presetsFixture();
    ZRPreferences::shared().perform([] { E::postprocessingPreference.set(ZRPostprocessingPreference::Vantile); });
    EXPECT_EQ(E::postprocessingPreference.get(), ZRPostprocessingPreference::Vantile);
    // Still the one alert from the refusal above: the accepted hand-off asks nothing.
    EXPECT_EQ(alerts.asked().size(), 1);
    ZRPreferences::shared().perform([&] { E::vantilePreset.set(tv); });
    EXPECT_TRUE(popUp(form, 3)->isVisible());
    EXPECT_EQ(popUp(form, 3)->currentText(), QStringLiteral("TV"));

    click(checkBox(form, 1));
    EXPECT_EQ(storedSetting(QStringLiteral("allowAV1InMP4")).toBool(), true);
}

TEST(PostprocessingSettingsPane, TheProgramCardsSayWhetherEachProgramIsInstalled)
{
    const QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    // Keeps programs installed on the machine out of the result by pointing the system search path
    // into the test root. The environment belongs to the process, so the old value is put back at
    // the end.
    qputenv("XDG_DATA_DIRS", (TestEnvironment::current().root() + QStringLiteral("/system")).toLocal8Bit());
    const QString applications = TestEnvironment::current().dataHome() + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const auto installed = [](const Form& form) {
        QList<bool> shown;
        // isVisible() is true only when the parents are shown too, so the form must be on screen
        // before this is called.
        for (const QLabel* status : form.findChildren<QLabel*>(QStringLiteral("installedStatus")))
            shown << status->isVisible();
        return shown;
    };

    Form form;
    form.show();
    EXPECT_EQ(installed(form), (QList<bool> { false, false }));

    QFile entry(applications + QStringLiteral("/sorvanta.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Sorvanta\nExec=/bin/sh %F\n");
    // Closed before the form looks, so the buffered text is on disk by then.
    entry.close();
    // Hiding and showing makes the form look for the programs again; the new file alone is not
    // expected to update the cards.
    form.hide();
    form.show();
    EXPECT_EQ(installed(form), (QList<bool> { false, true }));

    // The copy still says Name=Sorvanta, so the first card can only be answering to the file name
    // vantile.desktop.
    QFile::copy(entry.fileName(), applications + QStringLiteral("/vantile.desktop"));
    form.hide();
    form.show();
    EXPECT_EQ(installed(form), (QList<bool> { true, true }));
    qputenv("XDG_DATA_DIRS", savedDataDirs);
}
