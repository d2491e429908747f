#pragma once

#include "ZRPostprocessingPreferencesViewController.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class ZRCustomScriptRunner;

// The editor of the custom postprocessing script: plain text, kept in one file of ours that
// only its owner may read, write and run. Saved when the editor goes away; a test run hands
// a file the user picks to the saved script exactly as a finished download would.
class ZRPostprocessingPreferencesViewController::CustomScriptEditorController : public QDialog {
    Q_OBJECT
public:
    // Asks for the file of a test run; no value when cancelled.
    using FilePanel = std::function<std::optional<QString>(QWidget* window)>;

    explicit CustomScriptEditorController(QWidget* parent = nullptr);
    ~CustomScriptEditorController() override;

    // The editor's file: "postprocessing-script" in the data folder.
    static QString scriptFilePath();
    // What a new script starts from.
    static QString templateScript();

    QString text() const;
    void setText(const QString& text);
    // Writes the file (owner-only, executable) and makes it the engine's script; the error
    // text when it was refused.
    std::optional<QString> save();
    void runTest();
    bool isRunningTest() const;
    QString output() const;

    void setFilePanel(FilePanel panel) { m_filePanel = std::move(panel); }

signals:
    void testFinished(bool succeeded);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void appendOutput(const QString& line);
    void saveReportingFailure();

    QPlainTextEdit* _textView = nullptr;
    QPlainTextEdit* m_outputView = nullptr;
    QPushButton* m_testButton = nullptr;
    ZRCustomScriptRunner* m_runner = nullptr;
    FilePanel m_filePanel;
};
