#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;
class ZRPreferences;

// Keeps a window's size and position across launches under "NSWindow Frame <name>": the saved
// frame is applied when attached, and the frame is saved again shortly after the window moves or
// is resized, and at once when it is hidden or closed and when the application quits.
class ZRWindowFrameAutosave : public QObject {
    Q_OBJECT
public:
    // The helper belongs to the window. A frame saved earlier replaces the window's own geometry.
    static ZRWindowFrameAutosave* attach(QWidget* window, const QString& name);
    static ZRWindowFrameAutosave* attach(QWidget* window, const QString& name, ZRPreferences& preferences);

    static QString key(const QString& name) { return QStringLiteral("NSWindow Frame ") + name; }

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZRWindowFrameAutosave(QWidget* window, const QString& name, ZRPreferences& preferences);
    void restore();

    QPointer<QWidget> m_window;
    QString m_key;
    ZRPreferences& m_preferences;
    QTimer m_saveSoon;
};
