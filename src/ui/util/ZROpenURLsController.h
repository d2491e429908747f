#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <functional>

// The Open-URLs sheet on the main window: links typed or pasted one per line, added one by
// one or as a named playlist.
class ZROpenURLsController : public QObject {
    Q_OBJECT
public:
    // The sheet belongs to `mainWindow`, which must exist.
    explicit ZROpenURLsController(QWidget* mainWindow, QObject* parent = nullptr);
    ~ZROpenURLsController() override;

    QDialog* openWindow() const { return _openWindow; }
    QPlainTextEdit* textView() const { return _textView; }

    // Opens the Import window; the application delegate installs its own. By default the
    // window is run here.
    void setImportFromFileHandler(std::function<void()> handler) { m_importFromFileHandler = std::move(handler); }

public Q_SLOTS:
    void runOpenPanel();
    void open();
    void cancel();
    void importFromFile();

private:
    void _addURLs(const QList<QUrl>& urls);
    void addPlaylist(const QList<QUrl>& urls, const QString& name);
    void closeSheet();
    void buildSheet();

    QPointer<QWidget> _mainWindow;
    QPointer<QDialog> _openWindow;
    QPointer<QPlainTextEdit> _textView;
    std::function<void()> m_importFromFileHandler;
};
