#pragma once

#include "TrovikCore/page/ZRParsedSource.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A developer's window for trying the extractors on a link and a page source pasted by hand.
// The last link and source are kept in a JSON file of the data folder; older builds kept them
// in the settings, from where they move into the file once.
class ZRDownloaderDebuggerWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString lastSourceKey = QStringLiteral("ZRDownloaderDebuggerWindowController.lastSource");
    static inline const QString lastURLKey = QStringLiteral("ZRDownloaderDebuggerWindowController.lastURL");

    struct LastSource {
        QString url;
        QString source;
        // Both members are required; anything else reads as nothing.
        static std::optional<LastSource> decode(const QByteArray& json);
        QByteArray encode() const;
    };

    explicit ZRDownloaderDebuggerWindowController(QObject* parent = nullptr);
    ~ZRDownloaderDebuggerWindowController() override;

    static QString stateFilePath();
    // The format of the source kind's segment; the segments are not in the formats' order.
    static ZRParsedSource::Format formatForSegment(int segment);

    void showWindow();
    QWidget* window() const { return m_window.get(); }
    QLineEdit* urlField() const { return m_urlField; }
    QPlainTextEdit* sourceView() const { return m_sourceView; }
    QPlainTextEdit* findingsView() const { return m_findingsView; }
    QButtonGroup* sourceTypeSegments() const { return m_sourceTypeSegments; }

    // Saves the link and source, then tests the source when an extractor takes the link.
    void debug();
    // Writes the current link and source to the state file; false (after saying so) when it could not.
    bool saveLastValues() const;

signals:
    // The link field shook: no extractor takes what it holds.
    void urlFieldShook();

private:
    void restoreLastValues();

    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_urlField = nullptr;
    QPlainTextEdit* m_sourceView = nullptr;
    QPlainTextEdit* m_findingsView = nullptr;
    QButtonGroup* m_sourceTypeSegments = nullptr;
};
