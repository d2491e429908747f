#pragma once

#include <QStringList>
#include <QWidget>

class QListView;
class QPushButton;
class QStringListModel;

// One ordered list of track titles of the Subtitles and Audio pane: rows edited in place, added
// (starting with the running localisation's identifier), removed and moved up or down. The list
// is only held here; the pane stores it when it saves.
class ZRSubtitleLanguageList : public QWidget {
    Q_OBJECT
public:
    explicit ZRSubtitleLanguageList(QWidget* parent = nullptr);

    // The text a new row starts with.
    static QString newLanguage();

    QStringList languages() const;
    void setLanguages(const QStringList& languages);

    // A new row at the end, selected and open for typing.
    void addRow();
    void removeRow(int row);
    // Moves the row by one place; a move past either end does nothing.
    void moveRow(int row, int offset);

    QListView* view() const { return m_view; }

private:
    int selectedRow() const;
    void updateButtons();
    void showRowMenu(const QPoint& position);

    QStringListModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
