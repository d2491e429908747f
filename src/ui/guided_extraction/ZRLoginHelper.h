#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>


// The login browser: a window on the application's shared browser profile where the user signs
// in to a site. Its cookies are the engine's too, so the downloads from that site carry the
// sign-in. One window at a time; a new address loads in the open one.
class ZRLoginHelper : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QString windowTitle;
        static Configuration defaultConfiguration();
    };

    ZRLoginHelper(const QUrl& url, const std::optional<QUrl>& originalURL, const Configuration& configuration);
    ~ZRLoginHelper() override;

    // Shows the window and returns; it stays until the user presses Done or closes it. In
    // automated mode the prompt is kept in the log instead, unless `overrideAutomatedMode`.
    void runModal(bool overrideAutomatedMode);

    // Opens the login browser on `url` the way the login dialog and the log's rows do.
    static void showLoginBrowser(const QUrl& url);
    static ZRLoginHelper* current();

    QWidget* window() const { return m_window.get(); }
    QWebEnginePage* page() const { return m_page; }
    QUrl url() const { return m_url; }

private:
    void close();
    QUrl m_url;
    std::optional<QUrl> m_originalURL;
    Configuration m_configuration;
    std::unique_ptr<QWidget> m_window;
    QPointer<QWebEnginePage> m_page;
    QPointer<QWebEngineView> m_view;
};
