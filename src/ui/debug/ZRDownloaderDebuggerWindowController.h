#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A window for trying extraction on a link and a page source by hand. The last link and
// source are kept in a file of the data folder; older builds kept them in the settings.
class ZRDownloaderDebuggerWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString lastSourceKey = QStringLiteral("ZRDownloaderDebuggerWindowController.lastSource");
    static inline const QString lastURLKey = QStringLiteral("ZRDownloaderDebuggerWindowController.lastURL");

    explicit ZRDownloaderDebuggerWindowController(QObject* parent = nullptr);
    ~ZRDownloaderDebuggerWindowController() override;

    static QString stateFilePath();

    void showWindow();
    QWidget* window() const { return m_window.get(); }
    QLineEdit* urlField() const { return m_urlField; }
    QPlainTextEdit* sourceView() const { return m_sourceView; }

    // Writes the current link and source to the state file; false when it could not.
    bool saveLastValues() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LastValues {
        QString url;
        QString source;
    };
    static void migrateLegacyKeys();
    static LastValues readLastValues();
    static bool writeLastValues(const LastValues& values);

    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_urlField = nullptr;
    QPlainTextEdit* m_sourceView = nullptr;
};
