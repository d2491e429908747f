#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QLabel;

// The one window of user-guided extraction, made on demand and forgotten when it closes.
// Until it has a browser of its own, web links open in the desktop's browser.
class ZRGuidedExtractionWindowController : public QObject {
    Q_OBJECT
public:
    ZRGuidedExtractionWindowController();
    ~ZRGuidedExtractionWindowController() override;

    // Null until the window is first needed.
    static ZRGuidedExtractionWindowController* shared();
    // Replaces the controller (null forgets it); tests install their own.
    static void setShared(std::unique_ptr<ZRGuidedExtractionWindowController> controller);

    static void show();
    static void openURLInUserGuidedExtraction(const QUrl& url);

    QWidget* window() const { return m_window.get(); }
    QUrl currentURL() const { return m_currentURL; }
    // Only web links are loaded; anything else is refused with a log line.
    void loadURL(const QUrl& url);

    // True from the start of a hand-off of found links to the queue until it has completed.
    bool _isAddingLinksToQueue = false;

    // How many found results the window lists; closing with many of them asks first.
    int listedResultCount() const { return m_listedResultCount; }
    void setListedResultCount(int count) { m_listedResultCount = count; }
    static constexpr int resultCountWorthAWarning = 10;

    // May ask the user; false keeps the window open.
    virtual bool windowShouldClose(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static ZRGuidedExtractionWindowController& ensureShared();
    void showWindow();

    std::unique_ptr<QWidget> m_window;
    QLabel* m_statusLabel = nullptr;
    QUrl m_currentURL;
    int m_listedResultCount = 0;
};
