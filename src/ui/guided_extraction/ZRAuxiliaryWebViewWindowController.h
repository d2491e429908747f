#pragma once

#include "TrovikCore/guided/DIRUvuz.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// The window of one pop-up a page opened in the built-in browser.
class ZRAuxiliaryWebViewWindowController : public QObject, public DIRUvuz::AuxilliaryWebViewController {
    Q_OBJECT
public:
    // `loadAction` runs once with the view here; `closeAction` once when the window closes,
    // before the view leaves it.
    ZRAuxiliaryWebViewWindowController(QWidget* webView, const std::function<void(QObject*)>& loadAction,
        const std::function<void(QObject*)>& closeAction);
    ~ZRAuxiliaryWebViewWindowController() override;

    QObject* webView() const override { return m_webView; }
    void show() override;
    void close() override;
    QWidget* window() const { return m_window.get(); }

    // What the extraction window registers with the engine.
    static DIRUvuz::AuxilliaryWebViewControllerFactory factory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();
    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_webView;
    std::function<void(QObject*)> m_closeAction;
};
