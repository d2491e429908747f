#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

namespace Platform {

// Keeps one running instance per user. A later start hands its arguments and working
// directory to the running instance and exits before it touches any state.
//
// claim() needs no application object, so main() can call it first; listen() needs
// the application object's event loop. start() does both where that already exists.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Primary, // no other instance runs: this one goes on (after claim(), call listen())
        Forwarded, // a running instance took the arguments: exit now
        Unavailable, // another instance holds the name but did not answer, or nothing could listen
    };

    explicit SingleInstance(const QString& serverPath = defaultServerPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(const QStringList& arguments, const QString& workingDirectory);
    bool listen();
    Outcome start(const QStringList& arguments, const QString& workingDirectory);

    bool isListening() const { return m_server.isListening(); }
    QString serverPath() const { return m_serverPath; }

    // In XDG_RUNTIME_DIR (or the temporary folder), named after the user id.
    static QString defaultServerPath();

signals:
    void argumentsReceived(const QStringList& arguments, const QString& workingDirectory);

private:
    enum class Forwarding { NobodyListening, Delivered, NotAnswered };
    Forwarding forward(const QStringList& arguments, const QString& workingDirectory) const;
    void receive(class QLocalSocket* connection);

    QString m_serverPath;
    std::unique_ptr<QLockFile> m_startLock;
    QLocalServer m_server;
};

} // namespace Platform
