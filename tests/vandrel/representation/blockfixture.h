#pragma once
// Support folders with block drawings for the pages that show blocks, and
// a script run on the next modal dialog of a class.

#include "tests/platform/qtprint.h"
#include "tests/vandrel/support/dwgfixture.h"

#include "platform/gui/window.h"
#include "vandrel/cadlink/dwgctrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace blocktest {

// Writes a drawing with a preview picture of that colour.
inline void writeDrawing(const QString &path, QColor colour = Qt::darkGreen)
{
    QImage image(16, 10, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(dwgfixture::writeFile(path, dwgfixture::dwgWithPreview(image))) << path.toStdString();
}

// A block name as typed, and the drawing its preview is to show: path, and
// whether that drawing is found.
struct PreviewCase {
    const char *typed;
    QString path;
    bool found;
};

// A preview showing the drawing at path, or (not found) nothing, with the
// tool tip naming the path either way.
inline void expectPreview(const vandrel::DWGCTRL *preview, const QString &path, bool found)
{
    EXPECT_EQ(preview->DwgName(), found ? path : QString());
    EXPECT_EQ(preview->ToolTipText(),
              found ? QStringLiteral("Voransicht von ") + path : path + QStringLiteral(" hat kein Voransichtsbild"));
    EXPECT_EQ(preview->Preview().isNull(), !found);
}

// Runs script on the modal dialog of class D that opens next; counts the
// dialogs still waiting for their script.
class ModalScripts {
public:
    ~ModalScripts() { EXPECT_EQ(pending_, 0) << "a scripted dialog never opened"; }
    template <class D>
    void next(std::function<void(D &)> script)
    {
        ++pending_;
        QTimer::singleShot(0, [this, script] {
            if (auto *d = dynamic_cast<D *>(platform::gui::Window::of(QApplication::activeModalWidget()))) {
                --pending_;
                script(*d);
            }
        });
    }

private:
    int pending_ = 0;
};

}  // namespace blocktest
