/*
 * Picks the site warnings that a batch of links calls for and runs each as a modal dialog.
 * showIfNecessary() logs the request and walks the configurations in order; showOne() passes over
 * a warning already recorded as shown, runs the view through the replaceable runner and records it
 * afterwards. In the view, a one-second timer drives tick() until the acknowledgement button is
 * enabled, while the other buttons work from the start. The log and the runner are shared by the
 * whole process, and since widgets are created here, the calls belong on the GUI thread.
 */
#include "ui/warnings/SiteWarningView.h"

#include "PlomtideCore/PTAnalytics.h"
#include "PlomtideUI/PTGenericSupportViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Created on first use and grows with each request until clearRequestedLinks() empties it.
QList<QList<QUrl>>& requests()
{
    static QList<QList<QUrl>> list;
    return list;
}

SiteWarningView::ModalRunner& modalRunner()
{
    static SiteWarningView::ModalRunner runner = [](SiteWarningView& view) { view.exec(); };
    return runner;
}

// "YouTubeWarningBackgroundColor", the same for every site.
const QColor backgroundColor(255, 244, 214);

void showOne(const SiteWarningView::Configuration& configuration)
{
    // Name and version are asked for together, so raising a configuration's version brings its
    // warning back for users who have seen the earlier one.
    if (ZRApplicationPreferences::didShowWarning(configuration.name, configuration.version))
        return;
    // For "Bilibili" the event is "trovik.bilibili.warning.displayed".
    PTAnalytics::shared().reportEvent(QStringLiteral("trovik.") + configuration.name.toLower() + QStringLiteral(".warning.displayed"));
    SiteWarningView view(configuration);
    // The view lives on this stack frame, so a runner must return only when it is finished with
    // the window and must not keep the reference.
    modalRunner()(view);
    // However it was closed, it counts as read.
    ZRPreferences::shared().perform([&configuration] { ZRApplicationPreferences::setDidShowWarning(configuration.name, configuration.version); });
}
} // namespace

bool SiteWarningView::Configuration::matchesAny(const QList<QUrl>& links) const
{
    return std::any_of(links.cbegin(), links.cend(), [this](const QUrl& link) {
        const QString host = link.host();
        return !host.isEmpty() && std::any_of(hosts.cbegin(), hosts.cend(), [&host](const QString& suffix) { return host.endsWith(suffix); });
    });
}

const SiteWarningView::Configuration& SiteWarningView::Configuration::bilibili()
{
    // Built on the first call and kept, so the texts are localized once, in the language in use at
    // that moment. The values follow the field order of Configuration: name, help page, sections,
    // login URL, hosts, version.
    static const Configuration configuration { QStringLiteral("Bilibili"), QStringLiteral("login"),
        { Localized("You are about to download from Bilibili. Please note that HD videos on Bilibili require you to be logged into Bilibili."),
            Localized("In order to download HD videos from Bilibili, you must log into Bilibili within Trovik first. Trovik does not share "
                      "login sessions with your browser. This message will only be shown once.") },
        QUrl(QStringLiteral("https://www.bilibili.com")),
        { QStringLiteral("bilibili.com"), QStringLiteral("bilibili.tv"), QStringLiteral("b23.tv") }, 1 };
    return configuration;
}

const SiteWarningView::Configuration& SiteWarningView::Configuration::twitch()
{
    static const Configuration configuration { QStringLiteral("Twitch"), QStringLiteral("login"),
        { Localized("You are about to download from Twitch. Please note that in case you have an ad-free subscription, you need to "
                    "login within Trovik in order to get an ad-free stream."),
            Localized("Trovik does not share login sessions with your browser. This message will only be shown once.") },
        QUrl(QStringLiteral("https://www.twitch.tv")), { QStringLiteral("twitch.tv") }, 1 };
    return configuration;
}

const SiteWarningView::Configuration& SiteWarningView::Configuration::youTube()
{
    // Without a login URL the window gets no "Log In Now..." button, and m_logIn stays null.
    static const Configuration configuration { QStringLiteral("YouTube"), QStringLiteral("youtube"),
        { Localized("Please note that YouTube is making it increasingly hard for Trovik to find proper download links and to download the content."),
            Localized("While I will always do my best to support YouTube downloads, given YouTube's aggressive changes in the past year or "
                      "so, it is possible that downloads from this site will not be possible in the future."),
            Localized("My intention is not to scare you or cause any panic, but to be as transparent as possible and to give you a heads "
                      "up so that this not come to you one day as out of the blue."),
            Localized("It is impossible to know what exactly does YouTube have up its sleeve, but if you are interested in the more "
                      "technical aspect of things, please use the More Information button to open the help with more details.") },
        std::nullopt, { QStringLiteral("youtube.com"), QStringLiteral("youtu.be") }, 1 };
    return configuration;
}

QList<SiteWarningView::Configuration> SiteWarningView::Configuration::all() { return { bilibili(), twitch(), youTube() }; }

// CustomizeWindowHint turns off the default title bar hints, the close button among them, which
// fits reject() doing nothing: the window's own buttons are the way out.
SiteWarningView::SiteWarningView(const Configuration& configuration, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
    , m_configuration(configuration)
{
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, backgroundColor);
    // The background is a fixed light colour, so the text colour is fixed too; a dark theme's
    // light text would be hard to read on it.
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(Localized("%@ Warning").replace(QLatin1String("%@"), configuration.name), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(configuration.informativeSections.join(QStringLiteral("\n\n")), this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    if (configuration.helpPage) {
        m_moreInformation = new QPushButton(Localized("More Information..."), this);
        connect(m_moreInformation, &QPushButton::clicked, this, [this] {
            // Closing only hides the window and ends its modal loop. The view still exists until
            // this handler has returned, so m_configuration can be read afterwards.
            closeAction();
            HelpBookManager::shared().openPage(*m_configuration.helpPage, QStringLiteral("html"));
        });
        buttons->addWidget(m_moreInformation);
    }
    buttons->addStretch();
    if (configuration.loginURL) {
        m_logIn = new QPushButton(Localized("Log In Now..."), this);
        connect(m_logIn, &QPushButton::clicked, this, [this] {
            closeAction();
            // Once the warning has gone; the login page opens in the built-in browser, whose sessions the downloads share.
            QTimer::singleShot(500, qApp, [url = *m_configuration.loginURL] { ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(url); });
        });
        buttons->addWidget(m_logIn);
    }
    m_contactSupport = new QPushButton(Localized("Contact Support..."), this);
    connect(m_contactSupport, &QPushButton::clicked, this, [this] {
        closeAction();
        PTSupportDialogWindowController::shared().showWindow(&PTGenericSupportViewController::staticMetaObject,
            QStringLiteral("Re: ") + m_configuration.name + QStringLiteral(" Warning\n\nPlease describe your question here."), false);
    });
    buttons->addWidget(m_contactSupport);
    // Created without a caption; updateAcknowledgementTitle() at the end of the constructor sets
    // its text and disables it.
    m_acknowledgement = new QPushButton(this);
    m_acknowledgement->setDefault(true);
    connect(m_acknowledgement, &QPushButton::clicked, this, &SiteWarningView::closeAction);
    buttons->addWidget(m_acknowledgement);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(16);
    layout->addWidget(icon);
    layout->addSpacing(16);
    layout->addWidget(title);
    layout->addSpacing(24);
    layout->addWidget(text);
    layout->addSpacing(48);
    layout->addLayout(buttons);
    setFixedWidth(640);
    // The wrapped text makes the needed height depend on the width, so the height is asked for at
    // the fixed 640. heightForWidth() gives -1 when the layout has no such dependency, and the
    // size hint is used then.
    setFixedHeight(heightForWidth(640) > 0 ? heightForWidth(640) : sizeHint().height());

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SiteWarningView::tick);
    m_timer.start();
    // Shows "Understood (5)" at once instead of an empty button during the first second.
    updateAcknowledgementTitle();
}

void SiteWarningView::tick()
{
    // The fifth tick brings the count from 1 to 0 and stops the timer. The guard keeps further
    // direct calls from taking it below zero, which would disable the button again.
    if (m_countDown > 0)
        --m_countDown;
    if (m_countDown == 0)
        m_timer.stop();
    updateAcknowledgementTitle();
}

void SiteWarningView::updateAcknowledgementTitle()
{
    QString title = Localized("Understood");
    // The caption runs from "Understood (5)" down to "Understood (1)", then loses the number in
    // the same call that enables the button.
    if (m_countDown != 0)
        title += QStringLiteral(" (") + QString::number(m_countDown) + QLatin1Char(')');
    m_acknowledgement->setText(title);
    m_acknowledgement->setEnabled(m_countDown == 0);
}

void SiteWarningView::showIfNecessary(const QList<QUrl>& links) { showIfNecessary(links, Configuration::all()); }

void SiteWarningView::showIfNecessary(const QList<QUrl>& links, const QList<Configuration>& configurations)
{
    // Logged before any matching, so requests that lead to no warning are recorded as well.
    requests().append(links);
    // A configuration is shown at most once per batch, however many links match it. showOne()
    // blocks until its window closes, so two warnings are not open together.
    for (const Configuration& configuration : configurations)
        if (configuration.matchesAny(links))
            showOne(configuration);
}

void SiteWarningView::setModalRunner(ModalRunner runner)
{
    // An empty function restores the modal default; storing it as it is would make the next
    // warning throw when the runner is called.
    modalRunner() = runner ? std::move(runner) : [](SiteWarningView& view) { view.exec(); };
}

// Returns a copy, which later requests do not change.
QList<QList<QUrl>> SiteWarningView::requestedLinks() { return requests(); }

void SiteWarningView::clearRequestedLinks() { requests().clear(); }
