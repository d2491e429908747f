#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>
#include <QSize>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QTimer;
class QVideoWidget;
class QWidget;
class ZRDownloader;

// The one player window for a download. Playback goes through the desktop's media framework;
// where it cannot play (no decoder, no sound output) the window says so and nothing waits.
class ZRQuickLookWindowController : public QObject {
    Q_OBJECT
public:
    // Made when empty; forgotten when its window closes.
    static ZRQuickLookWindowController& shared();
    // Null while there is no player window.
    static ZRQuickLookWindowController* _shared();
    ~ZRQuickLookWindowController() override;

    // The download to play.
    QPointer<ZRDownloader> downloader;

    // Plays the download's file (or else its Quick Look rendition), sizes the window and titles it.
    void _reloadMedia();
    void showWindow();

    // Steps through the queue; at its ends the pressed button shakes instead.
    void next(QWidget* sender);
    void previous(QWidget* sender);

    // The window's content size for a quality: halved above 2048 pixels of width; nullopt
    // (keep the size) when either side is unknown.
    static std::optional<QSize> contentSize(int width, int height);
    static constexpr int titleBarHideDelay = 3000;    // ms after opening
    static constexpr int titleBarRehideDelay = 1500;  // ms after the last mouse movement

    QWidget* window() const { return m_window.get(); }
    QWidget* titleBar() const { return m_titleBar; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QTimer* titleBarTimer() const { return m_titleBarTimer; }
    QMediaPlayer* player() const { return m_player; }
    QUrl mediaURL() const { return m_mediaURL; }
    // The reason playback failed, empty while it has not.
    QString errorText() const;

signals:
    // A step button shook at an end of the queue.
    void shook(QWidget* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZRQuickLookWindowController();
    void loadWindow();
    QUrl mediaURLForDownloader() const;
    void step(int direction, QWidget* sender);
    void showTitleBar();
    void hideTitleBar();
    void layOutOverlay();

    std::unique_ptr<QWidget> m_window;
    QVideoWidget* m_videoView = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_titleBar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QTimer* m_titleBarTimer = nullptr;
    QMediaPlayer* m_player = nullptr;
    QUrl m_mediaURL;
};
