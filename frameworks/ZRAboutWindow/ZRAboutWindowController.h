#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

class ZRAboutWindowControllerDelegate;

// The about window: the application's name, version, acknowledgements and a way to get support.
class ZRAboutWindowController : public QObject {
    Q_OBJECT
public:
    static ZRAboutWindowController& shared();

    explicit ZRAboutWindowController(QObject* parent = nullptr);
    ~ZRAboutWindowController() override;

    QString acknowledgmentText() const { return m_acknowledgmentText; }
    void setAcknowledgmentText(const QString& text);

    // Held weakly; `delegate` must implement ZRAboutWindowControllerDelegate (Q_INTERFACES).
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    ZRAboutWindowControllerDelegate* delegate() const;

    // Builds the window on first use, refreshes it and brings it to the front.
    void showWindow();
    QWidget* window() const { return m_window; }

    // What the Support button does.
    void requestSupport();

private:
    void loadWindow();
    void updateContents();

    QString m_acknowledgmentText;
    QPointer<QObject> m_delegate;
    QPointer<QWidget> m_window;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QTextBrowser* m_acknowledgments = nullptr;
    QPushButton* m_supportButton = nullptr;
};
