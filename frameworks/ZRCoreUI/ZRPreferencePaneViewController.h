#pragma once

#include <QIcon>
#include <QWidget>

// The base of every settings pane. The settings window loads a pane when it is shown,
// asks it to validate and save before it is left or the window closes, and offers
// a reset for panes that support one.
class ZRPreferencePaneViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZRPreferencePaneViewController(QWidget* parent = nullptr);

    virtual QString paneName() const;
    virtual QIcon paneIcon() const;
    // The class name unless a pane names itself.
    virtual QString paneIdentifier() const;

    // Fills every control from the store; may run many times in the pane's life.
    virtual void loadPreferences() {}
    // Commits edits that are not written at once.
    virtual void savePreferences() {}
    // False keeps the pane shown.
    virtual bool validateEditing() { return true; }
    virtual void resetPreferences() {}

    virtual bool supportsReset() const { return false; }
    // True lets the window follow the pane's size; otherwise the window fits the pane and stays.
    virtual bool supportsDynamicSize() const { return false; }
    // True for a pane whose whole content is one hosted view.
    virtual bool hostsDeclarativeContent() const { return false; }

    // A pane whose controls are still to come says in one line what it will hold; the line is
    // shown while the pane has no layout of its own.
    virtual QString standInSummary() const { return QString(); }
    // The line on show, if any.
    QString shownStandInText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class QLabel* m_standInLabel = nullptr;
};
