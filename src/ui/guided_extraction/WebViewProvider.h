#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;
class QWidget;

// What the browser window hears of its page.
class WebViewProviderDelegate {
public:
    virtual ~WebViewProviderDelegate() = default;
    virtual void webViewDidCommitMainFrameLoad(const std::optional<QUrl>& url, const std::optional<QUrl>& previousURL) = 0;
    virtual void webViewDidFinishMainFrameLoad() = 0;
    virtual void updateLoadProgress(double progress) = 0;
};

// The browser window's page and web view, and the pop-ups the page opens. The window reaches
// the page only through these operations.
class WebViewProvider {
public:
    virtual ~WebViewProvider() = default;

    WebViewProviderDelegate* delegate = nullptr;

    virtual QWidget* webView() const = 0;
    virtual void load(const QUrl& url) = 0;
    // The completion gets the script's value as text, or none.
    virtual void evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual std::optional<QString> title() const = 0;
    virtual std::optional<QUrl> url() const = 0;
    virtual QString userAgent() const = 0;
    // Empty: the shared profile's agent. Pages take a change at their next load.
    virtual void setUserAgent(const QString& userAgent) = 0;
    virtual bool includesCompatibilityLayer() const = 0;
    virtual void setIncludesCompatibilityLayer(bool included) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // Finds the text in the page (backwards when asked); an empty text clears the marks.
    virtual void performFindPanelAction(const QString& text, bool backwards) = 0;
    // The completion gets an error text when the file could not be written.
    virtual void exportPDF(const QString& filePath, std::function<void(const std::optional<QString>&)> completion) = 0;
    // Once, while the window closes: silences and ends the page.
    virtual void prepareForClosing() = 0;
    virtual void closeAllAuxilliaryWebViewWindows() = 0;
    // A pop-up window closed; the provider forgets its page.
    virtual void closeAllAuxilliaryWebViewWindow(QObject* webView) = 0;
    // The windows of the pop-ups open now.
    virtual QList<QWidget*> auxilliaryWindows() const = 0;
};
