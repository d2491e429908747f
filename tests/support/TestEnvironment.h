#pragma once

#include <QString>
#include <QTemporaryDir>

// Points every XDG folder at a fresh temporary folder and selects the offscreen
// platform, so that no test touches the real home or needs a display.
class TestEnvironment {
public:
    TestEnvironment();
    QString root() const { return m_root.path(); }
    QString configHome() const { return root() + QStringLiteral("/config"); }
    QString dataHome() const { return root() + QStringLiteral("/data"); }
    QString cacheHome() const { return root() + QStringLiteral("/cache"); }
    QString runtimeDir() const { return root() + QStringLiteral("/runtime"); }
    QString homeDir() const { return root() + QStringLiteral("/home"); }

    static TestEnvironment& current();

private:
    QTemporaryDir m_root;
};

// A fixture of the test binary being built (tests/<library>/data/<relative>).
#ifdef TROVIK_TEST_DATA_DIR
inline QString testDataPath(const QString& relative) { return QStringLiteral(TROVIK_TEST_DATA_DIR "/") + relative; }
#endif
