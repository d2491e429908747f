// The wizard's window with a scripted model and scripted captures: the pages in turn, a
// refused answer, a model that never answers, the picks, and a picture of every page.
#include "ScriptedAlertPresenter.h"
#include "ui/wizard/CustomIntegrationWizardView.h"
#include "ui/wizard/MatchedResultSelectionView.h"
#include "ui/wizard/WizardPages.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
using Step = CustomIntegrationWizardModel::Step;

// Answers with the next scripted value, or never.
class ScriptedLanguageModel : public Platform::LanguageModel {
public:
    Availability availability() const override { return m_availability; }
    // Notes each request, then posts the next scripted answer through a zero timer, so the
    // completion runs after this call has returned, as with a real generator. The timer is tied to
    // the context object, so the answer is dropped if that object is destroyed first.
    void respond(const QStringList& instructions, const QJsonObject&, const QString& prompt, const QObject* context,
        Completion completion) override
    {
        prompts.append(prompt);
        lastInstructions = instructions;
        // With no answer left the completion is never called, which is how a silent model is
        // played. The prompt has been noted by then.
        if (answers.isEmpty())
            return;
        const Response answer = answers.takeFirst();
        QTimer::singleShot(0, context, [completion, answer] { completion(answer); });
    }

    Availability m_availability;
    QList<Response> answers;
    QStringList prompts;
    QStringList lastInstructions;
};

// Reports the loads it was given for its link, then ends when told.
class ScriptedCapture : public WizardResourceCapture {
public:
    explicit ScriptedCapture(QList<QUrl> loads)
        : m_loads(std::move(loads))
    {
    }
    // Emits the loads at once, inside the call, so the receiver has to be connected before it
    // starts the capture. The end is not signalled here, only by cancel().
    void start() override
    {
        for (const QUrl& load : m_loads)
            emit requested(load);
    }
    void cancel() override { emit ended(); }

private:
    QList<QUrl> m_loads;
};

class WizardView : public ::testing::Test {
protected:
    // Builds and shows a wizard on the scripted services. A test that changes the model's
    // availability does so before calling this, as the first page depends on it.
    CustomIntegrationWizardView& open()
    {
        CustomIntegrationWizardView::Services services;
        services.languageModel = &languageModel;
        // Short enough for the timeout to fall well within the five seconds the tests wait.
        services.generationTimeLimitMs = 500;
        services.captures = [this](const QUrl& url) {
            capturedLinks.append(url);
            // Loads are looked up by the exact text of the link; a link without an entry gets a
            // capture that reports nothing.
            return std::make_unique<ScriptedCapture>(loadsFor.value(url.toString()));
        };
        wizard = std::make_unique<CustomIntegrationWizardView>(&integration, nullptr, services);
        wizard->show();
        return *wizard;
    }

    // Expects the link page to be showing. A failed assertion here ends only this helper, not the
    // test that called it.
    void enterLinks()
    {
        auto* page = qobject_cast<LinkSetupView*>(wizard->page());
        ASSERT_NE(page, nullptr);
        for (int index = 0; index < 3; ++index)
            page->field(index)->setText(QStringLiteral("https://www.clips.example/watch/%1").arg(index + 1));
    }

    void save(const QString& name)
    {
        // Lets the event loop run briefly, so that pending layout and painting are done before the
        // picture is taken.
        QTest::qWait(50);
        const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
        QDir().mkpath(folder);
        EXPECT_TRUE(wizard->grab().toImage().save(folder + QStringLiteral("/wizard-") + name + QStringLiteral(".png"), "PNG"));
    }

    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ScriptedLanguageModel languageModel;
    CustomIntegration integration;
    QHash<QString, QList<QUrl>> loadsFor;
    QList<QUrl> capturedLinks;
    // Declared last and so destroyed first: the wizard holds pointers to the language model and
    // the integration above.
    std::unique_ptr<CustomIntegrationWizardView> wizard;
};

QList<QUrl> urls(const QStringList& texts)
{
    QList<QUrl> list;
    for (const QString& text : texts)
        list.append(QUrl(text));
    return list;
}
} // namespace

TEST_F(WizardView, GoesFromTheLinksToAWrittenIntegrationWithEveryPagePictured)
{
    // The keys equal the addresses typed by enterLinks(). Each page reports the same script and a
    // video of its own, such as /2/video2.mp4 for the second.
    for (int index = 1; index <= 3; ++index)
        loadsFor.insert(QStringLiteral("https://www.clips.example/watch/%1").arg(index),
            urls({ QStringLiteral("https://www.clips.example/app.js"), QStringLiteral("https://cdn.clips.example/%1/video%1.mp4").arg(index) }));
    // Answers are used up in order: the first serves the links, the second the picked loads.
    languageModel.answers = { QJsonObject { { "regex", "/watch/\\d+" } }, QJsonObject { { "regex", "/\\d+/video\\d+\\.mp4" } } };
    CustomIntegrationWizardView& view = open();
    save(QStringLiteral("welcome"));
    view.confirmationButton()->click();
    ASSERT_EQ(view.model().step(), Step::linkSetup);
    EXPECT_FALSE(view.confirmationButton()->isEnabled());
    enterLinks();
    EXPECT_TRUE(view.confirmationButton()->isEnabled());
    save(QStringLiteral("links"));
    view.confirmationButton()->click();

    // The answer arrives through the event loop, so the step has to be waited for; the time given
    // is just an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.model().step() == Step::matchedResultSelection; }, 5000));
    EXPECT_EQ(languageModel.prompts.first(), QStringLiteral("Create regex that matches all these paths: /watch/1, /watch/2, /watch/3"));
    EXPECT_EQ(languageModel.lastInstructions.size(), 6);
    EXPECT_EQ(view.model().linkPathRegex(), QStringLiteral("^https?://([^/]+\\.)?clips\\.example/watch/\\d+"));

    for (int index = 0; index < 3; ++index) {
        // The page is fetched again for each link rather than kept, since it belongs to the
        // wizard.
        auto* page = qobject_cast<MatchedResultSelectionView*>(view.page());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->progressLabel(), QStringLiteral("Current link (%1/3):").arg(index + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownLoads().size() == 1; }, 5000)); // the script is not recommended
        if (index == 0) {
            page->setOnlyShowRecommended(false);
            EXPECT_EQ(page->shownLoads().size(), 2);
            save(QStringLiteral("selection"));
            // The filter goes back on so that the video is the only load left to pick below.
            page->setOnlyShowRecommended(true);
        }
        page->pick(page->shownLoads().first());
    }
    // The videos share neither folder nor file name, so no literal rule applies and the generator
    // is asked a second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.model().step() == Step::done; }, 5000));
    EXPECT_EQ(languageModel.prompts.last(),
        QStringLiteral("Create regex that matches all these paths: /1/video1.mp4, /2/video2.mp4, /3/video3.mp4"));
    save(QStringLiteral("done"));
    view.confirmationButton()->click();
    EXPECT_EQ(integration.urlRegex(), QStringLiteral("^https?://([^/]+\\.)?clips\\.example/watch/\\d+"));
    // The host of the picked loads is escaped and put before the generated path, with the optional
    // subdomain group in front.
    EXPECT_EQ(integration.resourceDetectionMatch(), QStringLiteral("^https?://([^/]+\\.)?cdn\\.clips\\.example/\\d+/video\\d+\\.mp4"));
    EXPECT_EQ(integration.executionType(), CustomIntegration::ExecutionType::resourceDetection);
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(WizardView, AnInvalidAnswerIsRefusedWithTheAlertAndClosesTheWizard)
{
    // The group is never closed, so this is not a valid regular expression.
    languageModel.answers = { QJsonObject { { "regex", "/watch/(\\d+" } } };
    CustomIntegrationWizardView& view = open();
    view.confirmationButton()->click();
    enterLinks();
    view.confirmationButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.asked().isEmpty(); }, 5000));
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("The generated pattern is not valid."));
    EXPECT_FALSE(alerts.lastAlert().informativeText.isEmpty());
    EXPECT_FALSE(view.model().isOpen());
    // The refused pattern is not stored in the model, so nothing of it can reach the integration.
    EXPECT_FALSE(view.model().linkPathRegex());
    EXPECT_TRUE(integration.urlRegex().isEmpty());
}

TEST_F(WizardView, AModelThatNeverAnswersEndsInATimeoutAlert)
{
    CustomIntegrationWizardView& view = open();
    view.confirmationButton()->click();
    enterLinks();
    view.confirmationButton()->click();
    // The script has no answers, so the wizard is still waiting. Taking the picture uses about 50
    // of the 500 milliseconds, which leaves the generating page in view.
    save(QStringLiteral("generating"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.asked().isEmpty(); }, 5000));
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("The pattern generator did not answer in time."));
    EXPECT_FALSE(view.isVisible());
}

TEST_F(WizardView, AnUnavailableGeneratorShowsWhyAndOnlyCancels)
{
    // Set before the wizard opens, because the model picks its first step from it.
    languageModel.m_availability = { false, Platform::LanguageModel::UnavailableReason::modelNotReady };
    CustomIntegrationWizardView& view = open();
    EXPECT_EQ(view.model().step(), Step::appleIntelligenceUnavailable);
    EXPECT_FALSE(view.confirmationButton()->isEnabled());
    EXPECT_TRUE(view.cancelButton()->isVisible());
    save(QStringLiteral("unavailable"));
}

TEST_F(WizardView, LoadsOfAnEarlierLinkNeverReachTheNextLinksList)
{
    // The page is tested on its own with a bare model, so the test can hold the captures and emit
    // their signals itself.
    CustomIntegrationWizardModel model(&integration, {});
    for (int index = 0; index < 3; ++index)
        model.setLinkText(index, QStringLiteral("https://a.example/v/%1").arg(index));
    QList<ScriptedCapture*> captures;
    MatchedResultSelectionView page(model, [&](const QUrl&) {
        auto capture = std::make_unique<ScriptedCapture>(QList<QUrl> {});
        // Only a plain pointer is kept for sending signals; ownership goes to the page with the
        // return value.
        captures.append(capture.get());
        return capture;
    });
    // Constructing the page already starts the capture for the first link.
    ASSERT_EQ(captures.size(), 1);
    emit captures.first()->requested(QUrl(QStringLiteral("https://a.example/0.mp4")));
    emit captures.first()->requested(QUrl(QStringLiteral("https://a.example/0.mp4"))); // repeats are one row
    emit captures.first()->requested(QUrl(QStringLiteral("blob:https://a.example/x"))); // not a web load
    QCoreApplication::processEvents();
    EXPECT_EQ(page.results().size(), 1);
    // One load has come in, but the capture has not ended, so the page still counts as loading.
    EXPECT_TRUE(page.isLoading());

    ScriptedCapture* first = captures.first();
    // A load already on its way from the first capture when the pick is made.
    QMetaObject::invokeMethod(first, [first] { emit first->requested(QUrl(QStringLiteral("https://a.example/late.mp4"))); },
        Qt::QueuedConnection);
    page.pick(QUrl(QStringLiteral("https://a.example/0.mp4")));
    EXPECT_EQ(model.links().at(0).matchedURL, QUrl(QStringLiteral("https://a.example/0.mp4")));
    EXPECT_EQ(page.currentIndex(), 1);
    // Delivers the queued load now that the page is on the second link; the list has to stay
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.results().isEmpty());
    // The pick started one more capture, the one for the second link.
    EXPECT_EQ(captures.size(), 2);
}
