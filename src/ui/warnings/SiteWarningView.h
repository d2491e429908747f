#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class QPushButton;

// What a user must know before downloading from a few sites, shown once per site (and again
// for a new edition of its text) when their links are added. The window stays until one of its
// buttons is pressed; "Understood" becomes available after five seconds.
class SiteWarningView : public QDialog {
    Q_OBJECT
public:
    struct Configuration {
        QString name;
        std::optional<QString> helpPage;   // a help page's name; offers "More Information..."
        QStringList informativeSections;
        std::optional<QUrl> loginURL;      // offers "Log In Now..."
        QStringList hosts;                 // plain suffixes of a link's host
        int version = 1;                   // a new edition is shown again

        bool matchesAny(const QList<QUrl>& links) const;

        static const Configuration& bilibili();
        static const Configuration& twitch();
        static const Configuration& youTube();
        // In the order the warnings are shown.
        static QList<Configuration> all();
    };

    static constexpr int countDownSeconds = 5;

    explicit SiteWarningView(const Configuration& configuration, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    int countDown() const { return m_countDown; }
    QPushButton* acknowledgementButton() const { return m_acknowledgement; }
    QPushButton* moreInformationButton() const { return m_moreInformation; }
    QPushButton* logInButton() const { return m_logIn; }
    QPushButton* contactSupportButton() const { return m_contactSupport; }
    // One second of the countdown; the window's timer calls it.
    void tick();

    // Shows each built-in warning the links call for and that was not shown yet, one after the
    // other; returns when the last one is closed.
    static void showIfNecessary(const QList<QUrl>& links);
    static void showIfNecessary(const QList<QUrl>& links, const QList<Configuration>& configurations);

    // How a warning window runs: modally until a button closes it. Tests press the buttons.
    using ModalRunner = std::function<void(SiteWarningView& view)>;
    static void setModalRunner(ModalRunner runner);

    // Every call so far, oldest first.
    static QList<QList<QUrl>> requestedLinks();
    static void clearRequestedLinks();

public Q_SLOTS:
    // Only the buttons end the window; Escape does not.
    void reject() override {}

private:
    void updateAcknowledgementTitle();
    void closeAction() { done(QDialog::Accepted); }

    Configuration m_configuration;
    int m_countDown = countDownSeconds;
    QTimer m_timer;
    QPushButton* m_acknowledgement = nullptr;
    QPushButton* m_moreInformation = nullptr;
    QPushButton* m_logIn = nullptr;
    QPushButton* m_contactSupport = nullptr;
};
