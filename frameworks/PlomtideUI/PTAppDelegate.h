#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class HVUpdateProvider;

// Base of the application delegate: the main window, what every launch does and the default
// answer to a quit request.
class PTAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply {
        Now,    // quit
        Cancel, // stay
        Later,  // the delegate answers itself once its work is done
    };

    // Records this launch for the crash counters, so that they are ready before any subclass reads them.
    explicit PTAppDelegate(QObject* parent = nullptr);
    ~PTAppDelegate() override;

    // The main window; held weakly.
    QPointer<QWidget> window;

    // Shows user-requested update results and starts the automatic update check when it is on.
    virtual void applicationDidFinishLaunching();
    virtual TerminateReply applicationShouldTerminate();

    // The message centre's answer to whether this build is several updates behind follows the
    // provider's checks from now on (the shared provider's from construction).
    void followUpdateProviderInMessageCenter(HVUpdateProvider& provider);
};
