/*
 * Lets the user edit a shell script, store it as an executable file and try it on a chosen file.
 * The constructor loads the stored script or a template, and hiding the dialog saves the text,
 * whichever way it was closed. A test run first saves through the same save method, so the runner
 * executes what the editor currently shows. The runner then reports back through signals, which
 * fill the output view and re-enable the test button.
 */
#include "ZRPostprocessingPreferencesViewController+CustomScriptEditorController.h"

#include "TrovikCore/postprocessing/ZRCustomScriptRunner.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRStandardLocations.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
using Editor = ZRPostprocessingPreferencesViewController::CustomScriptEditorController;

// One minute, in milliseconds: 60 * 1000 = 60000.
constexpr int testRunTimeoutMs = 60 * 1000;

// The file dialog returns an empty string when cancelled, which becomes an empty optional here.
std::optional<QString> runFilePanel(QWidget* window)
{
    const QString path = QFileDialog::getOpenFileName(window, Localized("Choose a File to Test the Script With"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QFont monospacedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}
} // namespace

Editor::CustomScriptEditorController(QWidget* parent)
    : QDialog(parent)
    , m_filePanel(runFilePanel)
{
    setWindowTitle(Localized("Custom Script"));
    _textView = new QPlainTextEdit(this);
    _textView->setFont(monospacedFont());
    _textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab is as wide as four spaces; if a space measures 8 pixels, the stop is at 32.
    _textView->setTabStopDistance(QFontMetricsF(monospacedFont()).horizontalAdvance(u' ') * 4);
    m_outputView = new QPlainTextEdit(this);
    m_outputView->setReadOnly(true);
    m_outputView->setFont(monospacedFont());
    m_outputView->setPlaceholderText(Localized("What the script prints during a test run appears here."));
    m_outputView->setMaximumHeight(140);

    auto* hint = new QLabel(Localized("Runs after each download: $1 is the file, $2 its title, $3 the page it came from."), this);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    m_testButton = buttons->addButton(Localized("Test with File..."), QDialogButtonBox::ActionRole);
    buttons->addButton(Localized("Done"), QDialogButtonBox::AcceptRole);
    connect(m_testButton, &QPushButton::clicked, this, &Editor::runTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(_textView, 1);
    layout->addWidget(new QLabel(Localized("Test run:"), this));
    layout->addWidget(m_outputView);
    layout->addWidget(buttons);
    resize(560, 460);

    // isFile follows links, so links are ruled out separately. A missing, linked or unreadable
    // script leaves the template in the editor.
    const QFileInfo file(scriptFilePath());
    QFile stored(file.filePath());
    if (file.isFile() && !file.isSymLink() && stored.open(QIODevice::ReadOnly))
        setText(QString::fromUtf8(stored.readAll()));
    else
        setText(templateScript());
}

Editor::~CustomScriptEditorController() = default;

QString Editor::scriptFilePath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/postprocessing-script"); }

QString Editor::templateScript()
{
    return QStringLiteral("#!/bin/sh\n"
                          "# Runs after each finished download when Postprocessing is set to Custom Script.\n"
                          "#   $1  the downloaded file\n"
                          "#   $2  its title\n"
                          "#   $3  the page it came from\n"
                          "# The same values are in TROVIK_FILE, TROVIK_TITLE, TROVIK_URL and TROVIK_SOURCE_URL.\n"
                          "# What the script prints goes to Trovik's log.\n"
                          "\n"
                          "echo \"Finished: $1\"\n");
}

QString Editor::text() const { return _textView->toPlainText(); }

void Editor::setText(const QString& text) { _textView->setPlainText(text); }

QString Editor::output() const { return m_outputView->toPlainText(); }

// The runner does not exist until the first test, hence the null check.
bool Editor::isRunningTest() const { return m_runner && m_runner->isRunning(); }

// Returns nothing on success, otherwise a message for the user. The setting is written only after
// every file step has succeeded.
std::optional<QString> Editor::save()
{
    const QString path = scriptFilePath();
    // exists is false for a link whose target is gone, so isSymLink has to be tested on its own.
    const QFileInfo existing(path);
    // Saving through a link or over something that is not a plain file would write elsewhere.
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return Localized("The script was not saved: %1 is not a plain file.").arg(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure before
    // that keeps the previous script. With the direct-write fallback off, open fails where no
    // temporary file can be created.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Localized("The script could not be saved: %1").arg(file.errorString());
    file.write(text().toUtf8());
    // Errors from the write above surface here too, since commit fails after a failed write.
    if (!file.commit())
        return Localized("The script could not be saved: %1").arg(file.errorString());
    // The owner alone may read, write and run the script. This follows the commit because the
    // commit puts a new file in place.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return Localized("The script was saved but could not be made executable.");
    ZRPreferences::shared().perform([&] { ZREnginePreferences::customPostprocessingScriptPath.set(path); });
    return std::nullopt;
}

void Editor::saveReportingFailure()
{
    const std::optional<QString> failure = save();
    if (!failure)
        return;
    ZRAlert alert;
    alert.messageText = Localized("The custom script could not be saved.");
    alert.informativeText = *failure;
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
}

void Editor::runTest()
{
    if (isRunningTest())
        return;
    // Cancelling the file choice leaves the previous output and the stored script untouched.
    const std::optional<QString> file = m_filePanel(this);
    if (!file)
        return;
    m_outputView->clear();
    // A failed save ends the test: the message goes to the output view instead of an alert, and
    // testFinished still fires.
    if (const std::optional<QString> failure = save()) {
        appendOutput(*failure);
        emit testFinished(false);
        return;
    }
    // Created once and reused, so the signals are connected a single time and lines are not
    // printed twice in later runs.
    if (!m_runner) {
        m_runner = new ZRCustomScriptRunner(this);
        connect(m_runner, &ZRCustomScriptRunner::outputLine, this, &Editor::appendOutput);
        connect(m_runner, &ZRCustomScriptRunner::finished, this, [this](const ZRCustomScriptRunner::Result& result) {
            appendOutput(result.succeeded ? Localized("The script finished without an error.") : result.errorText);
            m_testButton->setEnabled(true);
            emit testFinished(result.succeeded);
        });
    }
    // Disabled before the run starts, so that the finished handler always has the last word on the
    // button.
    m_testButton->setEnabled(false);
    const QFileInfo info(*file);
    // The title is the file name without its last suffix: "My.Clip.mp4" becomes "My.Clip". A test
    // has no source page, so the remaining values are empty.
    m_runner->run(scriptFilePath(), { info.absoluteFilePath(), info.completeBaseName(), QUrl(), QString() }, testRunTimeoutMs);
}

void Editor::appendOutput(const QString& line) { m_outputView->appendPlainText(line); }

// Saves on hiding rather than on "Done", so closing the window by other means keeps the text as
// well. Even an unedited template is written and set as the script.
void Editor::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    saveReportingFailure();
}
