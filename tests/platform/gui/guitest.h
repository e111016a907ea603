#pragma once
// Fixture of the GUI tests: one application object (offscreen) for the run.

#include "platform/gui/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::gui::ensureApplication(); }
    // Runs what is queued: posted events and deferred deletions.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
