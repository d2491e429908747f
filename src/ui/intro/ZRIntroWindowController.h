#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QDialog;

// The first-launch assistant: a welcome window that runs modally once.
class ZRIntroWindowController : public QObject {
    Q_OBJECT
public:
    // Runs the assistant modally when it was never shown or "--debug-intro" asks for it, then
    // marks it as shown.
    static void presentIfNecessary();
    static bool isDue();

    static ZRIntroWindowController& shared();
    ~ZRIntroWindowController() override;

    // Whether the assistant shows the licence agreement; the quick start leaves it out.
    bool showsAgreement = true;

    // Builds the window afresh and runs it modally through the modal runner; false when it
    // could not be put before anyone.
    bool runModal();
    QDialog* window() const { return m_window.get(); }

    // How the window is run modally; answers whether it was put before someone. The default
    // runs it with exec(), except where nobody can answer it (the offscreen platform, or a run
    // that quits right after launch): there it returns false at once, and the assistant stays
    // due for a launch that has a user. Tests install their own; an empty runner restores the default.
    using ModalRunner = std::function<bool(QDialog&)>;
    static void setModalRunner(ModalRunner runner);

private:
    ZRIntroWindowController() = default;
    void loadWindow();

    std::unique_ptr<QDialog> m_window;
};
