#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class ZRPreferencePaneViewController;

// The settings window: the panes of all sections in a sidebar, with separators between
// sections, and the selected pane beside it. Made once at launch.
class ZRPreferencePanesWindowController : public QWidget {
    Q_OBJECT
public:
    using Section = QList<ZRPreferencePaneViewController*>;

    // Takes the panes; a second call leaves the existing controller as it is and drops the new panes.
    static ZRPreferencePanesWindowController* createSharedController(const QList<Section>& sections);
    // Null until createSharedController.
    static ZRPreferencePanesWindowController* shared();
    // Closes and deletes the shared controller, for shutdown and tests.
    static void destroySharedController();

    ZRPreferencePaneViewController* pane(const QString& identifier) const;
    ZRPreferencePaneViewController* currentPane() const { return m_current; }
    QList<ZRPreferencePaneViewController*> panes() const { return m_panes; }

    // False when no pane has the identifier or the current pane refuses to be left.
    bool selectPane(const QString& identifier);
    // Shows and raises the window, loading the current pane.
    void showWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit ZRPreferencePanesWindowController(const QList<Section>& sections);
    void addSidebarRow(ZRPreferencePaneViewController* pane);
    void addSidebarSeparator();
    void sidebarRowChanged(int row);
    bool switchTo(ZRPreferencePaneViewController* pane);
    void selectSidebarRowOf(ZRPreferencePaneViewController* pane);
    void fitToPane();

    QListWidget* m_sidebar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_resetButton = nullptr;
    QList<ZRPreferencePaneViewController*> m_panes;
    ZRPreferencePaneViewController* m_current = nullptr;
};
