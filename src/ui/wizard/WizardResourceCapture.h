#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

// One sample link loaded off-screen while the requests its page makes are reported. It ends by
// itself (the page has gone quiet, or a cap was reached) or when cancelled; ended() comes once.
class WizardResourceCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void cancel() = 0;

    using Factory = std::function<std::unique_ptr<WizardResourceCapture>(const QUrl& url)>;
    // Captures with the engine's capturing controller on the shared browser profile.
    static Factory defaultFactory();

signals:
    // Any thread may report; receivers take it on the GUI thread.
    void requested(const QUrl& url);
    void ended();
};
