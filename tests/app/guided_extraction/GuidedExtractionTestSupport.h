/*
 * Supplies the common ground for the browser window tests: a loopback server for the pages, a
 * recording engine in place of the queue, and scripted answers to alerts. A test serves its pages
 * first, opens one, waits for the results and then acts on the shared controller. The controller
 * and the engine are shared by the process, so both are released after every test.
 */
#pragma once

#include "LoopbackHttpServer.h"
#include "ScriptedAlertPresenter.h"
#include "app/IntakeRecordingEngine.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/ZRPreferences.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

// A browser window on loopback pages, with the queue and the alerts scripted.
class GuidedExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The engine and the alert presenter come back as references; the fixture keeps plain
        // pointers and does not delete them.
        engine = &IntakeRecordingEngine::install();
        alerts = &ScriptedAlertPresenter::install();
        ZRPreferences::shared().setBoolean(QString::fromLatin1(ZRGuidedExtractionWindowController::firstRunKey), true);
    }
    void TearDown() override
    {
        // The window goes first, so that closing it still finds the recording engine installed.
        ZRGuidedExtractionWindowController::setShared(nullptr);
        ZRIntakeEngine::setShared(nullptr);
    }

    void servePage(const QString& path, const QByteArray& html) { server.serveBytes(path, html, "text/html; charset=utf-8"); }
    static QByteArray png(int side)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Goes through the static entry point and hands back the shared controller, so a second call
    // without dropping that controller first may not give a new window.
    ZRGuidedExtractionWindowController& open(const QString& path)
    {
        ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(server.url(path));
        return *ZRGuidedExtractionWindowController::shared();
    }
    // A page titled "Clips" playing `count` direct files of 2 kB, /clip0.mp4 on, all listed.
    ZRGuidedExtractionWindowController& openClips(int count)
    {
        // Something to see besides the players, which have nothing to show.
        QByteArray html = "<html><head><title>Clips</title></head><body style='font-family:sans-serif;margin:24px;background:#f4f1ea'>"
                          "<h1 style='color:#24506e'>Clips of the week</h1><p>Pick a clip below, or queue them all from the list.</p>";
        for (int index = 0; index < count; ++index) {
            server.serveBytes(QStringLiteral("/clip%1.mp4").arg(index), QByteArray(2048, 'c'), "video/mp4");
            html += "<figure><video preload='auto' controls width='320' height='180' style='background:#203040' src='/clip"
                + QByteArray::number(index) + ".mp4'></video><figcaption>Clip " + QByteArray::number(index + 1) + "</figcaption></figure>";
        }
        servePage(QStringLiteral("/clips.html"), html + "</body></html>");
        ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/clips.html"));
        // A fatal assertion cannot be used in a function that returns a value, so a timeout is
        // only recorded and the test goes on.
        EXPECT_TRUE(waitForResults(count));
        settle(500);
        return controller;
    }
    static QList<ZRUGELinksController::Item> results() { return ZRGuidedExtractionWindowController::shared()->linksController()->content(); }
    // Waits for at least `count` results. A surplus does not fail here; it is caught by the exact
    // checks of the tests, usually after settle().
    static bool waitForResults(int count, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return results().size() >= count; }, timeoutMs);
    }
    // Lets late loads and reports arrive, to see that nothing more is listed.
    static void settle(int ms = 1500) { QTest::qWait(ms); }

    LoopbackHttpServer server;
    IntakeRecordingEngine* engine = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};
