/*
 * Tests the proxy settings from the pane's fields to the traffic they produce. A fixture replaces
 * the shared keyring with one kept in memory, loads the pane, and offers helpers that fill the
 * fields and read the settings file as raw bytes. Filling alone stores nothing: savePreferences()
 * is the step that writes the settings, hands the password to the keyring and makes the engine use
 * the proxy. Two tests then send a real request through a loopback proxy, one over HTTP and one
 * over SOCKS5 with a user and password.
 */
#include "preferences/SettingsTestSupport.h"

#include "LoopbackHttpServer.h"
#include "Platform/PasswordKeyring.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRProxyPassword.h"
#include "ui/preferences/ZRNetworkPreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRNetworkPreferencesViewController;
using Proxy = ZRDownloadCenter::ProxyConfiguration;
using Keyring = Platform::PasswordKeyring;

// Keeps secrets in a map that belongs to the fixture, so tests can look at what was stored. With
// available set to false, it reports Unavailable for each operation, as on a system without a
// keyring.
class FakeKeyring : public Keyring {
public:
    explicit FakeKeyring(bool available, QHash<QString, QString>* secrets)
        : m_available(available)
        , m_secrets(secrets)
    {
    }
    Result write(const QString& account, const QString& secret) override
    {
        // Nothing reaches the map in this case, so an empty map proves that the password was not
        // stored.
        if (!m_available)
            return Result::Unavailable;
        m_secrets->insert(account, secret);
        return Result::Done;
    }
    std::pair<Result, QString> read(const QString& account) override
    {
        if (!m_available)
            return { Result::Unavailable, {} };
        // An unknown account is NotFound, which callers can tell apart from a keyring that is not
        // there.
        return m_secrets->contains(account) ? std::pair { Result::Done, m_secrets->value(account) } : std::pair { Result::NotFound, QString() };
    }
    Result remove(const QString& account) override
    {
        m_secrets->remove(account);
        return m_available ? Result::Done : Result::Unavailable;
    }

private:
    bool m_available;
    // Borrowed, not owned: a second keyring set during a test works on the same map.
    QHash<QString, QString>* m_secrets;
};

class ProxyPane : public ::testing::Test {
protected:
    // The pane is a member and already constructed here, so the keyring has to be replaced before
    // loadPreferences(), where a stored password would be read.
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        Keyring::setShared(std::make_unique<FakeKeyring>(true, &secrets));
        pane.loadPreferences();
        pane.show();
    }
    // The proxy applies to the whole process. Left set, it would send the requests of later tests
    // to a server that has gone.
    void TearDown() override { ZRNetworkAccess::setProxy(std::nullopt); }

    template <typename T>
    T* outlet(const char* name)
    {
        // Controls are found by object name and type together, so a right name with the wrong type
        // gives null as well.
        T* control = pane.findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Switches the proxy on, answering the confirmation, and fills the fields.
    void fill(int kind, const QString& host, int port, const QString& user = {}, const QString& password = {})
    {
        alerts->answer(ZRAlertFirstButtonReturn);
        // The answer is prepared before the click because the alert comes up during it. A box that
        // is already on is left alone, and then no alert is asked.
        if (!outlet<QCheckBox>("_useProxyButton")->isChecked())
            outlet<QCheckBox>("_useProxyButton")->click();
        auto* kinds = outlet<QComboBox>("_proxyTypePopUpButton");
        kinds->setCurrentIndex(kind);
        emit kinds->activated(kind);
        outlet<QLineEdit>("_proxyHostTextField")->setText(host);
        outlet<QSpinBox>("_proxyPortTextField")->setValue(port);
        outlet<QLineEdit>("_proxyUsernameTextField")->setText(user);
        outlet<QLineEdit>("_proxyPasswordTextField")->setText(password);
    }
    QByteArray settingsFile()
    {
        // Pending changes are written out first, otherwise a search of the file could miss a
        // password still waiting to be saved.
        ZRPreferences::shared().synchronize();
        QFile file(ZRPreferences::shared().fileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Declared before the pane, and members are destroyed in reverse order, so the map outlives
    // the pane.
    QHash<QString, QString> secrets;
    ScriptedAlertPresenter* alerts = nullptr;
    Pane pane;
};
} // namespace

TEST_F(ProxyPane, SwitchingOnAsksWithContinueFirstAndCancelLeavesItOff)
{
    auto* box = outlet<QCheckBox>("_useProxyButton");
    auto* configuration = outlet<QWidget>("_proxyConfigurationView");
    EXPECT_FALSE(configuration->isVisible());
    EXPECT_TRUE(outlet<QWidget>("_proxyInfoView")->isVisible());

    // The second button is Cancel. The click has already checked the box, so the pane must uncheck
    // it again.
    alerts->answer(ZRAlertSecondButtonReturn);
    box->click();
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Continue", "Cancel" }));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(configuration->isVisible());

    alerts->answer(ZRAlertFirstButtonReturn);
    box->click();
    EXPECT_TRUE(configuration->isVisible());
    box->click();
    alerts->answer(ZRAlertFirstButtonReturn);
    box->click();
    // Three clicks switch on: the cancelled one and two that continue. The click that switches off
    // asks nothing.
    EXPECT_EQ(alerts->asked().size(), 3) << "every switch on asks";
    EXPECT_FALSE(storedSetting(QStringLiteral("proxy")).isValid()) << "switching stores nothing by itself";
}

TEST_F(ProxyPane, SavingStoresOnlyACompleteConfiguration)
{
    fill(0, QStringLiteral("proxy.test"), 3128);
    pane.savePreferences();
    ASSERT_TRUE(ZREnginePreferences::proxy().has_value());
    EXPECT_EQ(ZREnginePreferences::proxy()->type, Proxy::Type::HTTP);
    EXPECT_TRUE(ZREnginePreferences::proxy()->username.isEmpty());

    // Port 0 makes the configuration incomplete. Saving it does more than skip the write: it
    // removes the proxy stored a moment ago and switches the box off.
    fill(0, QStringLiteral("proxy.test"), 0);
    pane.savePreferences();
    EXPECT_FALSE(ZREnginePreferences::proxy().has_value());
    EXPECT_FALSE(storedSetting(QStringLiteral("proxy")).isValid());
    EXPECT_FALSE(outlet<QCheckBox>("_useProxyButton")->isChecked());
    EXPECT_TRUE(outlet<QWidget>("_proxyInfoView")->isVisible());

    // A user without a password is dropped; the next load shows both fields empty.
    fill(1, QStringLiteral("socks.test"), 1080, QStringLiteral("ann"));
    pane.savePreferences();
    ASSERT_TRUE(ZREnginePreferences::proxy().has_value());
    // Only the user is dropped; the proxy itself is still saved.
    EXPECT_TRUE(ZREnginePreferences::proxy()->username.isEmpty());
    pane.loadPreferences();
    EXPECT_TRUE(outlet<QLineEdit>("_proxyUsernameTextField")->text().isEmpty());
    EXPECT_TRUE(outlet<QLineEdit>("_proxyPasswordTextField")->text().isEmpty());
}

TEST_F(ProxyPane, ThePasswordGoesToTheKeyringNeverToTheSettingsFile)
{
    fill(1, QStringLiteral("socks.test"), 1080, QStringLiteral("ann"), QStringLiteral("s3cret-Pa55"));
    pane.savePreferences();
    ASSERT_TRUE(ZREnginePreferences::proxy().has_value());
    EXPECT_EQ(ZREnginePreferences::proxy()->type, Proxy::Type::SOCKS5);
    EXPECT_EQ(ZREnginePreferences::proxy()->username, QStringLiteral("ann"));
    EXPECT_FALSE(settingsFile().contains("s3cret-Pa55"));
    // The map holds exactly one secret, so the password was written under a single account.
    EXPECT_EQ(secrets.values(), QStringList { "s3cret-Pa55" });
    EXPECT_FALSE(outlet<QLabel>("_sessionOnlyNote")->isVisible());

    // A new pane has to put the configuration together again, with the user from the settings and
    // the password from the keyring.
    Pane again;
    again.loadPreferences();
    again.show();
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("_proxyTypePopUpButton"))->currentIndex(), 1);
    EXPECT_TRUE(again.findChild<QWidget*>(QStringLiteral("_proxyUserConfigurationView"))->isVisible());
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("_proxyPasswordTextField"))->text(), QStringLiteral("s3cret-Pa55"));
}

TEST_F(ProxyPane, WithoutAKeyringThePasswordIsKeptForThisRunAndThePaneSaysSo)
{
    // Replaced after the fixture loaded the pane, so the save is the first step to meet the
    // missing keyring.
    Keyring::setShared(std::make_unique<FakeKeyring>(false, &secrets));
    fill(1, QStringLiteral("socks.test"), 1080, QStringLiteral("ann"), QStringLiteral("only-in-memory"));
    pane.savePreferences();
    EXPECT_FALSE(settingsFile().contains("only-in-memory"));
    EXPECT_TRUE(secrets.isEmpty());
    EXPECT_TRUE(outlet<QLabel>("_sessionOnlyNote")->isVisible());
    ASSERT_TRUE(ZRProxyPassword::storedProxy().has_value());
    // With the map empty and the settings file without it, the password can only come from memory.
    EXPECT_EQ(ZRProxyPassword::storedProxy()->password, QStringLiteral("only-in-memory"));
}

TEST_F(ProxyPane, AStoredFirstKindLoadsAsTheFirstItem)
{
    Proxy stored;
    // Zero is a real kind and must not be read as "nothing stored"; it belongs to item 0.
    stored.type = Proxy::Type(0);
    stored.host = QStringLiteral("proxy.test");
    stored.port = 8080;
    ZREnginePreferences::setProxy(stored);
    pane.loadPreferences();
    EXPECT_EQ(outlet<QComboBox>("_proxyTypePopUpButton")->currentIndex(), 0);
    EXPECT_FALSE(outlet<QWidget>("_proxyUserConfigurationView")->isVisible());
    EXPECT_EQ(outlet<QSpinBox>("_proxyPortTextField")->value(), 8080);
}

TEST_F(ProxyPane, TheEnginesNextRequestGoesThroughTheSavedProxy)
{
    LoopbackHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    fill(0, QStringLiteral("127.0.0.1"), proxy.port());
    // The test never sets the proxy on the network layer itself, so saving has to do it.
    pane.savePreferences();

    std::unique_ptr<QNetworkReply> reply(ZRNetworkAccess::manager()->get(QNetworkRequest(QUrl(QStringLiteral("http://video.invalid/clip.mp4")))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    // A host that resolves nowhere, asked for in full: only the proxy can have answered.
    ASSERT_EQ(proxy.requests().size(), 1);
    // A client sends the full address only to a proxy; a web server would be asked for /clip.mp4
    // alone.
    EXPECT_TRUE(proxy.requests().first().target.startsWith("http://video.invalid/")) << proxy.requests().first().target.toStdString();
}

namespace {
// A SOCKS5 proxy on the loopback address that asks for a user and password (RFC 1929), records
// what it was given and where to, and answers the tunnelled HTTP request itself.
class LoopbackSocksProxy : public QTcpServer {
public:
    QByteArray user, password, target;

    LoopbackSocksProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { advance(socket); });
        });
    }

private:
    // Works through the handshake in stages: 0 greeting, 1 user and password, 2 target, 3 HTTP
    // request, 4 done. TCP may split or join messages, so bytes are collected and a stage waits
    // until its message is complete. The checks follow one another without else, so one read can
    // complete several stages. Buffer and stage belong to the server, which therefore handles one
    // connection in its lifetime.
    void advance(QTcpSocket* socket)
    {
        m_buffer += socket->readAll();
        const auto take = [this](int size) { const QByteArray part = m_buffer.left(size); m_buffer.remove(0, size); return part; };
        // The greeting is a version, a count and that many methods, so a count of 1 needs 3 bytes.
        // The size is checked before byte 1 is read.
        if (m_stage == 0 && m_buffer.size() >= 2 && m_buffer.size() >= 2 + quint8(m_buffer[1])) {
            take(2 + quint8(m_buffer[1]));
            // Picks user and password whatever the client offered, which forces it to send its
            // credentials.
            socket->write(QByteArray::fromHex("0502"));
            m_stage = 1;
        }
        if (m_stage == 1 && m_buffer.size() >= 2) {
            const int userSize = quint8(m_buffer[1]);
            // "alice" and "s3cret pass" are 5 and 11 bytes: the second length sits at index 7 and
            // the message takes 3 + 5 + 11 = 19 bytes. The first test keeps that index inside the
            // buffer.
            if (m_buffer.size() < 3 + userSize || m_buffer.size() < 3 + userSize + quint8(m_buffer[2 + userSize]))
                return;
            take(2);
            user = take(userSize);
            password = take(quint8(take(1)[0]));
            // Accepts any credentials; the test compares them afterwards.
            socket->write(QByteArray::fromHex("0100"));
            m_stage = 2;
        }
        // Address type 3 is a host name. "video.invalid" has 13 bytes, so the request takes 7 + 13
        // = 20. A request with a numeric address stays in this stage, so the client must leave the
        // name lookup to the proxy.
        if (m_stage == 2 && m_buffer.size() >= 5 && quint8(m_buffer[3]) == 3 && m_buffer.size() >= 7 + quint8(m_buffer[4])) {
            take(4);
            target = take(quint8(take(1)[0]));
            take(2);
            socket->write(QByteArray::fromHex("05000001000000000000"));
            m_stage = 3;
        }
        if (m_stage == 3 && m_buffer.contains("\r\n\r\n")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            // Closes only after the pending answer has been written.
            socket->disconnectFromHost();
            m_stage = 4;
        }
    }

    QByteArray m_buffer;
    int m_stage = 0;
};
} // namespace

TEST_F(ProxyPane, ARequestThroughTheProxyCarriesTheSavedCredentials)
{
    LoopbackSocksProxy proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    fill(1, QStringLiteral("127.0.0.1"), proxy.serverPort(), QStringLiteral("alice"), QStringLiteral("s3cret pass"));
    pane.savePreferences();

    std::unique_ptr<QNetworkReply> reply(ZRNetworkAccess::manager()->get(QNetworkRequest(QUrl(QStringLiteral("http://video.invalid/clip.mp4")))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->readAll(), "ok");
    EXPECT_EQ(proxy.user, "alice");
    EXPECT_EQ(proxy.password, "s3cret pass");
    EXPECT_EQ(proxy.target, "video.invalid");
}
