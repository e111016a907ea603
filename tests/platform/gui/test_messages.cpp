/*
 * Tests the message service: the recorder that answers from a script and counts beeps, Qt's boxes
 * with German buttons, icon and default button for each MessageKind, and boxText, which cuts a
 * text to a number of characters and lines and marks the cut. answerNextBox queues a check that
 * runs inside the modal loop of the next box. It must therefore be called just before the show it
 * answers.
 */
#include "guitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace platform;
using namespace platform::gui;

namespace {
class MessagesTest : public GuiTest {};

// What one box displayed, filled in by answerNextBox.
struct Seen {
    QString caption, text, defaultButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box by the button with that text, noting what it showed.
void answerNextBox(const QString &button, Seen &seen)
{
    // A zero timer fires at the next turn of an event loop, which is the box's own modal loop once
    // show has started it.
    QTimer::singleShot(0, [button, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // If no box is modal when the timer fires, nothing is recorded and no box is answered.
        if (!box)
            return;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        // Clicking the button with the given text ends the box, and show returns the matching
        // answer.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button)
                b->click();
    });
}
}  // namespace

TEST_F(MessagesTest, RecorderAnswersFromItsScriptAndCountsBeeps)
{
    RecordingMessages rec;
    // The two scripted answers go to the first two boxes; the third box finds the script empty and
    // gets Yes here.
    rec.answer(MessageAnswer::No);
    rec.answer(MessageAnswer::Cancel);
    EXPECT_FALSE(yesNoBox("Programmende", "Soll ich auch AutoCAD Map beenden?", nullptr, MessageAnswer::No));
    EXPECT_EQ(yesNoCancelBox("Speichern", "Änderungen speichern?"), MessageAnswer::Cancel);
    EXPECT_EQ(messages().show(MessageKind::WarningYesNo, "Projekt löschen", "Wirklich?"), MessageAnswer::Yes);
    warningBox("Listen-Sortierung", "Sortierung nicht möglich, 'symLVClicked' fehlt!");
    beep();
    // The beep is counted apart and is not one of the four entries.
    ASSERT_EQ(rec.entries().size(), 4);
    EXPECT_EQ(rec.entries()[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(rec.entries()[1].kind, MessageKind::QuestionYesNoCancel);
    EXPECT_EQ(rec.entries()[3].caption, "Listen-Sortierung");
    EXPECT_EQ(rec.beeps(), 1);
}

TEST_F(MessagesTest, QtBoxesShowGermanButtonsAndTheDefault)
{
    QtMessages boxes;
    Seen seen;
    answerNextBox("&Nein", seen);
    EXPECT_EQ(boxes.show(MessageKind::QuestionYesNo, "Programmende", "Soll ich auch AutoCAD Map beenden?", nullptr,
                         MessageAnswer::No),
              MessageAnswer::No);
    EXPECT_EQ(seen.caption, "Programmende");
    EXPECT_EQ(seen.text, "Soll ich auch AutoCAD Map beenden?");
    EXPECT_EQ(seen.defaultButton, "&Nein");
    EXPECT_EQ(seen.icon, QMessageBox::Question);

    Seen cancel;
    answerNextBox("Abbrechen", cancel);
    // The default Ok is not among Yes, No and Cancel, and the box then shows "&Ja" as its default.
    EXPECT_EQ(boxes.show(MessageKind::QuestionYesNoCancel, "Speichern", "?", nullptr, MessageAnswer::Ok),
              MessageAnswer::Cancel);
    EXPECT_EQ(cancel.defaultButton, "&Ja");
    EXPECT_EQ(cancel.buttons.size(), 3);

    Seen warning;
    answerNextBox("&Ja", warning);
    EXPECT_EQ(boxes.show(MessageKind::WarningYesNo, "Projektinformation", "Löschen?", nullptr, MessageAnswer::Ok),
              MessageAnswer::Yes);
    EXPECT_EQ(warning.icon, QMessageBox::Warning);

    Seen replace;
    answerNextBox("&Nein", replace);
    EXPECT_EQ(boxes.show(MessageKind::WarningYesNoCancel, "Exportieren", "Ersetzen?", nullptr, MessageAnswer::No),
              MessageAnswer::No);
    EXPECT_EQ(replace.icon, QMessageBox::Warning);
    // The order of the buttons is not asserted, so they are sorted before comparing.
    replace.buttons.sort();
    EXPECT_EQ(replace.buttons, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(replace.defaultButton, "&Nein");

    Seen stop;
    answerNextBox("OK", stop);
    EXPECT_EQ(boxes.show(MessageKind::Error, "Fehler", "Stop", nullptr, MessageAnswer::Ok), MessageAnswer::Ok);
    EXPECT_EQ(stop.icon, QMessageBox::Critical);
    EXPECT_EQ(stop.buttons, QStringList{"OK"});

    Seen stopQuestion;
    answerNextBox("&Nein", stopQuestion);
    EXPECT_EQ(boxes.show(MessageKind::ErrorYesNo, "Objekt löschen", "Wirklich?", nullptr, MessageAnswer::No),
              MessageAnswer::No);
    EXPECT_EQ(stopQuestion.icon, QMessageBox::Critical);
    EXPECT_EQ(stopQuestion.defaultButton, "&Nein");
}

TEST(BoxText, CutToItsBoundsWithAMarker)
{
    // One character outside the basic plane, stored as two UTF-16 units.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString text;
        qsizetype chars;
        int lines;
        QString shown;
    } cases[] = {
        {"kurz", 10, 3, "kurz"},
        {"0123456789", 10, 3, "0123456789"},
        {"0123456789A", 10, 3, "0123456789…"},
        {"a\nb\nc", 10, 3, "a\nb\nc"},
        {"a\nb\nc\nd", 10, 3, "a\nb\nc\n…"},
        {"012345678" + pair, 10, 3, "012345678…"},  // a pair is not split
        {"", 10, 3, ""},
    };
    // Each case uses a limit of 10 units and 3 lines. "0123456789A" has 11 units, so it is cut to
    // 10 plus the marker. A fourth line is replaced by the marker. Nine digits plus the pair make
    // 11 units, and the pair is dropped whole.
    for (const auto &c : cases)
        EXPECT_EQ(boxText(c.text, c.chars, c.lines), c.shown) << c.text.toStdString();
}

TEST_F(MessagesTest, QtBoxesShowAHugeTextCut)
{
    // Ten megabytes from a peer, in lines: the box shows the beginning.
    const QString line = QStringLiteral("Zeile mit Text aus einem anderen Programm\n");
    // About ten million characters, made of whole lines of 42 characters each.
    const QString huge = line.repeated(10 * 1024 * 1024 / line.size());
    QtMessages boxes;
    Seen seen;
    answerNextBox("OK", seen);
    EXPECT_EQ(boxes.show(MessageKind::Warning, QString(300, u'T'), huge, nullptr, MessageAnswer::Ok),
              MessageAnswer::Ok);
    // At most kBoxTextChars plus the one marker, and no more than kBoxTextLines line breaks.
    EXPECT_LE(seen.text.size(), kBoxTextChars + 1);
    EXPECT_LE(seen.text.count(u'\n'), kBoxTextLines);
    // Without its marker, the shown text is the start of the original.
    EXPECT_TRUE(huge.startsWith(seen.text.chopped(1)));
    EXPECT_TRUE(seen.text.endsWith(QChar(0x2026)));
    // A 300-character caption is cut to its first 200 characters plus a marker.
    EXPECT_LE(seen.caption.size(), 201);
    EXPECT_TRUE(seen.caption.startsWith(QString(200, u'T')));

    Seen small;
    answerNextBox("OK", small);
    boxes.show(MessageKind::Warning, "Achtung", "Datei FL_PLAN nicht gefunden!", nullptr, MessageAnswer::Ok);
    EXPECT_EQ(small.caption, "Achtung");
    EXPECT_EQ(small.text, "Datei FL_PLAN nicht gefunden!");
}
