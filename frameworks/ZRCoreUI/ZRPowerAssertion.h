#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

// Keeps the machine from idle sleep while alive and not stopped.
class ZRPowerAssertion : public QObject {
    Q_OBJECT
public:
    // Null when the system refuses (logged). A timeout above zero seconds stops the assertion by itself.
    static std::unique_ptr<ZRPowerAssertion> create(const QString& name, double timeout);
    ~ZRPowerAssertion() override;

    QString name() const { return m_name; }
    bool isActive() const { return m_token.has_value(); }
    // Lets the machine sleep again; later calls do nothing.
    void stop();

    // What the assertion is held for, when someone needs to find it again.
    QPointer<QObject> download;

private:
    ZRPowerAssertion(const QString& name, quint64 token, double timeout);

    QString m_name;
    std::optional<quint64> m_token;
    QTimer m_timeout;
};
