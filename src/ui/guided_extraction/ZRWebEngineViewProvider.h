#pragma once

#include "TrovikCore/guided/DIRUvuz.h"
#include "ui/guided_extraction/WebViewProvider.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <vector>

class UGEResourceProcessor;
class ZRUGEPageOverrides;

// The provider over Qt WebEngine: one page on the shared browser profile, watched by the
// window's resource processor, in a view the window embeds; pop-ups the page opens get pages
// of their own, watched by the same processor, in windows of the registered kind.
class ZRWebEngineViewProvider : public QObject, public WebViewProvider {
    Q_OBJECT
public:
    explicit ZRWebEngineViewProvider(UGEResourceProcessor* processor, QObject* parent = nullptr);
    ~ZRWebEngineViewProvider() override;

    QWidget* webView() const override;
    void load(const QUrl& url) override;
    void evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion) override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    std::optional<QString> title() const override;
    std::optional<QUrl> url() const override;
    QString userAgent() const override;
    void setUserAgent(const QString& userAgent) override;
    bool includesCompatibilityLayer() const override;
    void setIncludesCompatibilityLayer(bool included) override;
    bool isMuted() const override;
    void setMuted(bool muted) override;
    void performFindPanelAction(const QString& text, bool backwards) override;
    void exportPDF(const QString& filePath, std::function<void(const std::optional<QString>&)> completion) override;
    void prepareForClosing() override;
    void closeAllAuxilliaryWebViewWindows() override;
    void closeAllAuxilliaryWebViewWindow(QObject* webView) override;
    QList<QWidget*> auxilliaryWindows() const override;

    // When the images found so far are dropped as pages change; kept in the settings.
    DIRUvuz::ImageResultClearingPreference imageResultClearingPreference() const { return DIRUvuz::imageResultClearingPreference.get(); }
    void setImageResultClearingPreference(DIRUvuz::ImageResultClearingPreference preference) { DIRUvuz::imageResultClearingPreference.set(preference); }

    QWebEnginePage* page() const { return m_page; }
    // Pages open at most this many pop-ups at a time; more are refused.
    static constexpr int maximumPopupCount = 5;
    int popupCount() const { return int(m_popups.size()); }

private:
    class Page;
    struct Popup;
    QWebEnginePage* makePage();
    QWebEnginePage* openPopup();
    void forgetPopup(QObject* webView);

    QPointer<UGEResourceProcessor> m_processor;
    QPointer<QWebEnginePage> m_page;
    QPointer<QWebEngineView> m_view;
    ZRUGEPageOverrides* m_overrides;
    std::optional<QUrl> m_committedURL;
    std::vector<std::unique_ptr<Popup>> m_popups;
    bool m_closed = false;
};
