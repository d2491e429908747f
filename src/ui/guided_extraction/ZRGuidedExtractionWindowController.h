#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

// The one window of user-guided extraction, made on demand.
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

    // True from the start of a hand-off of found links to the queue until it has completed.
    bool _isAddingLinksToQueue = false;

    // May ask the user; false keeps the window open.
    virtual bool windowShouldClose(QWidget* window);

private:
    static ZRGuidedExtractionWindowController& ensureShared();
    void showWindow();

    std::unique_ptr<QWidget> m_window;
    QUrl m_currentURL;
};
