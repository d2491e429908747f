#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QLabel;
class QMediaPlayer;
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

    QWidget* window() const { return m_window.get(); }
    QMediaPlayer* player() const { return m_player; }
    QUrl mediaURL() const { return m_mediaURL; }
    // The reason playback failed, empty while it has not.
    QString errorText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZRQuickLookWindowController();
    void loadWindow();
    QUrl mediaURLForDownloader() const;

    std::unique_ptr<QWidget> m_window;
    QVideoWidget* m_videoView = nullptr;
    QLabel* m_errorLabel = nullptr;
    QMediaPlayer* m_player = nullptr;
    QUrl m_mediaURL;
};
