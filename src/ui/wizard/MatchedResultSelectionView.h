#pragma once

#include "ui/wizard/CustomIntegrationWizardModel.h"
#include "ui/wizard/WizardResourceCapture.h"

#include <QUuid>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;

// Each sample link in turn is loaded off-screen; the user clicks the load that is the media,
// which becomes that link's pick. Only the newest capture may change the page.
class MatchedResultSelectionView : public QWidget {
    Q_OBJECT
public:
    struct Result {
        QUrl url;
        QUuid id;
    };

    MatchedResultSelectionView(CustomIntegrationWizardModel& model, WizardResourceCapture::Factory captures, QWidget* parent = nullptr);
    ~MatchedResultSelectionView() override;

    int currentIndex() const { return m_currentIndex; }
    bool isLoading() const { return m_isLoading; }
    const QList<Result>& results() const { return m_results; }
    // The loads listed now, in order, as the filter shows them.
    QList<QUrl> shownLoads() const;
    void setOnlyShowRecommended(bool only);
    void pick(const QUrl& url);
    QString progressLabel() const;

    static bool isRecommended(const QUrl& url);

private:
    void load();
    void add(quint64 capture, const QUrl& url);
    void relist();
    void updateProgress();

    CustomIntegrationWizardModel& m_model;
    WizardResourceCapture::Factory m_captures;
    std::unique_ptr<WizardResourceCapture> m_currentController;
    quint64 m_captureNumber = 0;
    int m_currentIndex = 0;
    bool m_isLoading = false;
    bool m_onlyShowRecommended = true;
    QList<Result> m_results;
    QLabel* m_progress = nullptr;
    QLabel* m_link = nullptr;
    QProgressBar* m_spinner = nullptr;
    QCheckBox* m_filter = nullptr;
    QListWidget* m_list = nullptr;
};
