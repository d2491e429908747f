/*
 * Drives the Postprocessing pane and its script editor as a user would, then checks the settings
 * store, the visible controls and the alerts that were asked. The tests put preset files and
 * settings in place first, then build a pane and call loadPreferences(), because loading is where
 * the pane picks them up. Combo boxes are found by position and buttons by title, so the layout of
 * the pane is part of what these tests depend on. The editor tests go further and touch real
 * files: they save the script, look at its permissions and run it on clips under the test root.
 */
#include "preferences/SettingsTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/postprocessing/ZRDownloadPostprocessing.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRPostprocessingPreferencesViewController+CustomScriptEditorController.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRPostprocessingPreferencesViewController;
using Editor = Pane::CustomScriptEditorController;

QString writeFile(const QString& path, const QByteArray& contents)
{
    // Opening a file for writing creates the file but not its folders, so the parent folder has to
    // exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
    // The QFile closes and flushes as it goes out of scope, so the contents are on disk when the
    // caller uses the path.
    return path;
}

// Position 0 is the option, 1 the audio format and 2 the presets. A combo box added ahead of these
// shifts the indices used below.
QComboBox* optionPopUp(const Pane& pane) { return pane.findChildren<QComboBox*>().at(0); }

void choose(QComboBox* popUp, int index)
{
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
    // user, so the signal is emitted by hand.
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

QPushButton* button(const QWidget& parent, const QString& title)
{
    for (QPushButton* candidate : parent.findChildren<QPushButton*>()) {
        if (candidate->text() == title)
            return candidate;
    }
    // The title must match exactly, dots included. Callers assert on the result, since a renamed
    // button ends up here.
    return nullptr;
}
} // namespace

TEST(PostprocessingPane, ChoosingAnOptionStoresItAndShowsWhatBelongsToIt)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    Pane pane;
    pane.loadPreferences();
    pane.show();
    QPushButton* edit = button(pane, QStringLiteral("Edit Script..."));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isVisible());

    // In this combo box the item's index equals the stored value: item 4, the custom script, is
    // stored as 4.
    choose(optionPopUp(pane), 4);
    EXPECT_EQ(storedSetting(QStringLiteral("postprocessingPreference")).toInt(), 4);
    EXPECT_TRUE(edit->isVisible());

    // Without the conversion program's presets the hand-off is refused.
    choose(optionPopUp(pane), 3);
    EXPECT_EQ(alerts.askedMessages(), QStringList { "There are no available presets." });
    // A refusal puts the combo box back on the last accepted item, 4, and the store keeps that
    // value too.
    EXPECT_EQ(optionPopUp(pane)->currentIndex(), 4);
    EXPECT_EQ(storedSetting(QStringLiteral("postprocessingPreference")).toInt(), 4);

    choose(pane.findChildren<QComboBox*>().at(1), 1);
    EXPECT_EQ(storedSetting(QStringLiteral("audioFormatPreference")).toInt(), 1);
}

TEST(PostprocessingPane, TheHandOffTakesAPresetOfTheConversionProgram)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    // Set before the presets folder and the pane are used, so both see a configured program.
    ZREnginePreferences::vantileApplicationPath.set(QStringLiteral("/bin/true"));
    const QString folder = ZRVantileIntegration::shared().presetsFolder();
    writeFile(folder + QStringLiteral("/Phone.preset"), "phone");
    const QString tv = writeFile(folder + QStringLiteral("/TV.preset"), "tv");

    Pane pane;
    pane.loadPreferences();
    pane.show();
    choose(optionPopUp(pane), 3);
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_EQ(storedSetting(QStringLiteral("postprocessingPreference")).toInt(), 3);

    QComboBox* presets = pane.findChildren<QComboBox*>().at(2);
    ASSERT_TRUE(presets->isVisible());
    QStringList titles;
    // The list opens with a title and an entry without text, so the first preset is at index 2 and
    // TV at index 3. Titles leave out the .preset ending.
    for (int index = 0; index < presets->count(); ++index)
        titles << presets->itemText(index);
    EXPECT_EQ(titles, (QStringList { "Presets", "", "Phone", "TV" }));
    choose(presets, 3);
    // The store holds the full path of the preset file, not the title shown in the list.
    EXPECT_EQ(storedSetting(QStringLiteral("vantilePreset")).toString(), tv);

    // A second pane has only the store to go by, so this shows that the saved path is matched back
    // to its item.
    Pane again;
    again.loadPreferences();
    EXPECT_EQ(again.findChildren<QComboBox*>().at(2)->currentText(), QStringLiteral("TV"));
}

TEST(CustomScriptEditor, StartsFromTheTemplateAndSavesAnOwnerOnlyExecutable)
{
    Editor editor;
    EXPECT_EQ(editor.text(), Editor::templateScript());
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("#!/bin/sh\n")));
    editor.setText(QStringLiteral("#!/bin/sh\necho hello\n"));
    // save() returns nothing on success and a value when it refuses, as the link and folder cases
    // below show.
    ASSERT_EQ(editor.save(), std::nullopt);

    const QString path = Editor::scriptFilePath();
    const QFile::Permissions permissions = QFileInfo(path).permissions();
    EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A single group or other bit makes this fail. With the check before it, that means mode 0700.
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    EXPECT_EQ(storedSetting(QStringLiteral("customPostprocessingScriptPath")).toString(), path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("#!/bin/sh\necho hello\n"));

    // A new editor shows the saved script instead of the template.
    Editor reopened;
    EXPECT_EQ(reopened.text(), QStringLiteral("#!/bin/sh\necho hello\n"));
}

TEST(CustomScriptEditor, RefusesToSaveThroughALinkOrOverAFolder)
{
    const QString outside = writeFile(TestEnvironment::current().root() + QStringLiteral("/outside/tool"), "original");
    // The preference starts on the outside file so that the end of the test can tell whether a
    // refused save changed it.
    ZREnginePreferences::customPostprocessingScriptPath.set(outside);
    QDir().mkpath(QFileInfo(Editor::scriptFilePath()).absolutePath());
    // A link cannot be created where something already exists, so the path is cleared first.
    QFile::remove(Editor::scriptFilePath());
    ASSERT_TRUE(QFile::link(outside, Editor::scriptFilePath()));

    Editor editor;
    // The editor does not follow the link: it shows the template, not the text "original".
    EXPECT_EQ(editor.text(), Editor::templateScript());
    editor.setText(QStringLiteral("#!/bin/sh\nrm -rf ~\n"));
    EXPECT_NE(editor.save(), std::nullopt);
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("original"));
    EXPECT_EQ(storedSetting(QStringLiteral("customPostprocessingScriptPath")).toString(), outside);

    // Removing a link deletes the link itself and not the file it points to. A folder then takes
    // its place for the second refusal.
    QFile::remove(Editor::scriptFilePath());
    ASSERT_TRUE(QDir().mkpath(Editor::scriptFilePath()));
    EXPECT_NE(editor.save(), std::nullopt);
}

TEST(CustomScriptEditor, TheSavedScriptRunsOnAFileAsTheEngineRunsIt)
{
    ScriptedAlertPresenter::install();
    // A name a shell would read as two commands.
    const QString clip = writeFile(TestEnvironment::current().root() + QStringLiteral("/clips/clip; touch pwned.mp4"), "12345");
    Editor editor;
    // The script gets the file's path as $1 and the title as $2. It writes to both output streams,
    // and the copy it leaves behind proves that it really ran.
    editor.setText(QStringLiteral("#!/bin/sh\n"
                                  "printf 'bytes: %s\\n' \"$(wc -c < \"$1\" | tr -d ' ')\"\n"
                                  "echo \"title: $2\"\n"
                                  "echo oops >&2\n"
                                  "cp \"$1\" \"$1.seen\"\n"));
    // Replaces the file dialog with a function that returns the clip at once, so the test does not
    // wait for a user.
    editor.setFilePanel([clip](QWidget*) { return clip; });
    // The spy is connected before the run starts, otherwise an early signal would be missed.
    QSignalSpy finished(&editor, &Editor::testFinished);
    editor.runTest();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    // The clip holds "12345", hence 5 bytes. The title is the file name without .mp4, and the line
    // from the error stream is shown as well.
    EXPECT_EQ(editor.output(), QStringLiteral("bytes: 5\ntitle: clip; touch pwned\noops\nThe script finished without an error."));
    EXPECT_TRUE(QFile::exists(clip + QStringLiteral(".seen")));
    EXPECT_FALSE(QFile::exists(QFileInfo(clip).absolutePath() + QStringLiteral("/pwned.mp4")));

    // The engine runs the same script after a download.
    const QString download = writeFile(TestEnvironment::current().root() + QStringLiteral("/clips/download.mp4"), "abc");
    ZRDownloadPostprocessing postprocessing;
    QSignalSpy done(&postprocessing, &ZRDownloadPostprocessing::finished);
    ZRDownloadPostprocessing::Request request;
    request.filePath = download;
    request.operation = ZRPostprocessingPreference::CustomScript;
    request.title = QStringLiteral("Download");
    postprocessing.start(request);
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.first().first().value<ZRDownloadPostprocessing::Result>().succeeded);
    EXPECT_TRUE(QFile::exists(download + QStringLiteral(".seen")));
}

TEST(CustomScriptEditor, IsOpenedFromThePaneAndSavesWhenClosed)
{
    ScriptedAlertPresenter::install();
    Pane pane;
    pane.show();
    pane.editCustomPostprocessingShellScript();
    Editor* editor = pane.scriptEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    editor->setText(QStringLiteral("#!/bin/sh\nexit 0\n"));
    // Nothing calls save() here, so closing the window has to write the script and the preference.
    editor->close();
    EXPECT_EQ(storedSetting(QStringLiteral("customPostprocessingScriptPath")).toString(), Editor::scriptFilePath());
    EXPECT_TRUE(QFileInfo(Editor::scriptFilePath()).isExecutable());
}

TEST(PostprocessingPane, WarnsOnceAboutAConversionProgramWithoutPresets)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ZREnginePreferences::vantileApplicationPath.set(QStringLiteral("/bin/true"));
    // Two panes with two loads each make four loads but a single alert. The stored flag carries
    // the memory from the first pane to the second.
    for (int launch = 0; launch < 2; ++launch) {
        Pane pane;
        pane.loadPreferences();
        pane.loadPreferences();
    }
    EXPECT_EQ(alerts.askedMessages(), QStringList { "There are no available Vantile presets." });
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRDidWarnAboutNoVantilePresets")).toBool());
}
