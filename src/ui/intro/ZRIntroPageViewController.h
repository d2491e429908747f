#pragma once

#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class ZRIntroPageControllerDelegate;

// One page of the first-launch assistant: a title, the page's own content and a row of buttons.
// Next, Previous and Skip go to the delegate; nothing happens without one.
class ZRIntroPageViewController : public QWidget {
    Q_OBJECT
public:
    ZRIntroPageViewController(const QString& title, const QString& text, QWidget* parent = nullptr);

    ZRIntroPageControllerDelegate* pageControllerDelegate = nullptr;

    void next();
    void previous();
    void skip();
    void openEULA();
    // Ends the process at once with status 1, without the termination questions.
    void exit();

    // The page's buttons by title, for the assistant's tests and its keyboard default.
    QPushButton* button(const QString& title) const;

    // Adds a button to the row at the bottom: on the left side, or on the right where the
    // page's main actions stand (the last one added there is the default).
    template <typename Page>
    QPushButton* addButton(const QString& title, void (Page::*action)(), bool trailing = true)
    {
        QPushButton* added = addButton(title, trailing);
        connect(added, &QPushButton::clicked, static_cast<Page*>(this), action);
        return added;
    }
    QPushButton* addButton(const QString& title, bool trailing = true);

protected:
    QVBoxLayout* contentLayout() const { return m_content; }

private:
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_leading = nullptr;
    QHBoxLayout* m_trailing = nullptr;
};
