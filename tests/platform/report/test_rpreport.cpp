// RpReport: templates, validity and the rendered report as pdftotext reads it.

#include "platform/report/rpreport.h"

#include "platform/gui/application.h"
#include "platform/gui/filedialogs.h"
#include "platform/xbase/table.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include "tests/platform/qtprint.h"
#include "tests/platform/report/pdftext.h"

using namespace platform::report;
using platform::Value;

namespace {

class ReportTest : public ::testing::Test {
protected:
    // Runs once before any test of the suite, since the tests below create a QPrintPreviewDialog
    // and other widgets, which need an application object.
    static void SetUpTestSuite() { platform::gui::ensureApplication(); }
    void SetUp() override
    {
        // Templates written by write() land in dir, which is also the program directory, so
        // reports name them without a folder; flbil.rpt is written but opened as FLBIL.RPT.
        platform::xbase::setProgramDirectory(dir.path());
        // With this service PrintPreview writes a PDF into dir, named by pdfFileName() from the
        // print file, and pdfLines() reads it back from there.
        setPreviewService(pdfPreviewService(dir.path()));
    }
    // Clears the service so no later test inherits this test's folder.
    void TearDown() override { setPreviewService({}); }

    // The path is returned even when the open fails; the failure is only recorded by EXPECT_TRUE.
    QString write(const QString &name, const QString &text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    }
    // A table of (code, text, value) rows in the order given.
    QString table(const QString &name, const std::vector<std::tuple<const char *, const char *, double>> &rows)
    {
        const QString path = dir.filePath(name);
        // FieldPut numbers these fields from 1 in this order; FLAECHE keeps two decimals, which
        // the detail rows show.
        platform::xbase::FieldList fields{{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 40, 0}, {"FLAECHE", 'N', 12, 2}};
        EXPECT_TRUE(platform::xbase::Table::Create(path, fields));
        platform::xbase::Table t;
        EXPECT_TRUE(t.Open(path, false));
        for (const auto &[code, text, value] : rows) {
            EXPECT_TRUE(t.Append());
            t.FieldPut(1, QString::fromUtf8(code));
            t.FieldPut(2, QString::fromUtf8(text));
            t.FieldPut(3, Value(value));
        }
        // Closed before the report opens the same file.
        t.Close();
        return path;
    }
    // The PDF's text lines, blank lines left out, blanks simplified.
    QStringList pdfLines(const QString &printFile)
    {
        QStringList lines;
        // For "Flächenbilanz.prn" this reads dir/Flächenbilanz.pdf.
        for (const QString &line : pdftext::lines(dir.filePath(pdfFileName(printFile))))
            lines << line.simplified();
        return lines;
    }

    // Removed, with all its files, when the fixture is destroyed after each test.
    QTemporaryDir dir;
};

// A column reads expression | heading | width | alignment | decimals | sum; left empty, as for m²,
// the decimals follow the field's two, while ha shows the given four.
const char kTemplate[] = "# Test\n"
                         "title = Flächenbilanz\n"
                         "data = fl_bi\n"
                         "order = UPPER(fl_bi->CODE_NR)\n"
                         "group = ALLTRIM(CODE_NR)\n"
                         "group-caption = \"Summe \" + ALLTRIM(CODE_NR)\n"
                         "column = ALLTRIM(CODE_NR) | Schlüssel | 8\n"
                         "column = ALLTRIM(fl_bi->BEZEICHN) | Bezeichnung | 20\n"
                         "column = FLAECHE | Größe m² | 12 | right | | sum\n"
                         "column = FLAECHE / 10000 | Größe ha | 10 | right | 4 | sum\n"
                         "page-numbers = yes\n";

// Table order is 99200 first, but UPPER(CODE_NR) puts the 99100 rows first and keeps them in table
// order; ALLTRIM joins "99100 " to the 99100 group; sums: 0.10 - 0.35 + 1.01 = 0.76 m², and 0.76 /
// 10000 = 0.000076, shown as 0.0001 ha.
TEST_F(ReportTest, DetailRowsInKeyOrderWithSumsPerKeyAndPageNumbers)
{
    write(QStringLiteral("flbil.rpt"), QString::fromUtf8(kTemplate));
    const QString data = table(QStringLiteral("FL_PLAN.DBF"), {{"99200", "Wald", 2500},
                                                               {"99100", "Wohnen", 0.10},
                                                               {"99100", "Wohnen", -0.35},
                                                               {"99100 ", "Wohnen", 1.005}});
    // The template reads fields through fl_bi->, so the alias fl_bi is mapped to the same table.
    RpReport report(nullptr, QStringLiteral("FLBIL.RPT"), data, {{QStringLiteral("fl_bi"), data}});
    ASSERT_TRUE(report.IsValid()) << report.errorText().toStdString();
    ASSERT_TRUE(report.PrintPreview(QStringLiteral("Flächenbilanz"), QStringLiteral("Flächenbilanz.prn"),
                                    QStringLiteral("Drucken"), QStringLiteral("Drucke Flächenbilanz...")));
    // After Close the report no longer counts as valid.
    report.Close();
    EXPECT_FALSE(report.IsValid());
    EXPECT_EQ(pdfLines(QStringLiteral("Flächenbilanz.prn")),
              (QStringList{"Flächenbilanz", "Schlüssel Bezeichnung Größe m² Größe ha", "99100 Wohnen 0.10 0.0000",
                           "99100 Wohnen -0.35 0.0000", "99100 Wohnen 1.01 0.0001", "Summe 99100 0.76 0.0001",
                           "99200 Wald 2500.00 0.2500", "Summe 99200 2500.00 0.2500", "Seite 1 von 1"}));
}

TEST_F(ReportTest, TextsAreOrderedByTheirCodePageBytes)
{
    // "€" is 0x80 in the table's code page, before "Ä" (0xC4), though its
    // Unicode value is the larger; "Œ" (0x8C) comes before "ß" (0xDF) too.
    write(QStringLiteral("ordnung.rpt"),
          QStringLiteral("title = Ordnung\norder = BEZEICHN\ncolumn = ALLTRIM(BEZEICHN) | Text | 10\n"));
    // Rows go in as Ä, ß, €, Œ; the expected lines below are €, Œ, Ä, ß.
    const QString data =
        table(QStringLiteral("ORD.DBF"), {{"1", "Äpfel", 1}, {"2", "ßkern", 1}, {"3", "€uro", 1}, {"4", "Œuvre", 1}});
    // No alias map: the template names BEZEICHN directly.
    RpReport report(nullptr, QStringLiteral("ordnung.rpt"), data);
    ASSERT_TRUE(report.IsValid()) << report.errorText().toStdString();
    // A print file without extension still gives ordnung.pdf; empty caption texts are accepted.
    ASSERT_TRUE(report.PrintPreview(QStringLiteral("Ordnung"), QStringLiteral("ordnung"), QString(), QString()));
    EXPECT_EQ(pdfLines(QStringLiteral("ordnung")),
              (QStringList{"Ordnung", "Text", "€uro", "Œuvre", "Äpfel", "ßkern"}));
}

TEST_F(ReportTest, LetterPairsPrintedAsOneGlyphReadBackAsTheirLetters)
{
    // The font sets "ff", "fi", "fl" and "ffl" as ligatures; a path or name
    // printed in a report (a temporary folder's random name, say) reads back
    // as it was given.
    write(QStringLiteral("paare.rpt"),
          QStringLiteral("title = Paare\norder = BEZEICHN\ncolumn = ALLTRIM(BEZEICHN) | Text | 30\n"));
    const QString data = table(QStringLiteral("PAARE.DBF"), {{"1", "Profil", 1},
                                                             {"2", "/tmp/vandrel-fiflff/Waldfläche", 1},
                                                             {"3", "Auffüllung", 1},
                                                             {"4", "Treffliste", 1}});
    RpReport report(nullptr, QStringLiteral("paare.rpt"), data);
    ASSERT_TRUE(report.IsValid()) << report.errorText().toStdString();
    ASSERT_TRUE(report.PrintPreview(QStringLiteral("Paare"), QStringLiteral("paare"), QString(), QString()));
    // "/" sorts before any letter, so the path comes first.
    EXPECT_EQ(pdfLines(QStringLiteral("paare")),
              (QStringList{"Paare", "Text", "/tmp/vandrel-fiflff/Waldfläche", "Auffüllung", "Profil", "Treffliste"}));
}

TEST_F(ReportTest, LongReportsGoOnOverPagesWithTheirHeader)
{
    write(QStringLiteral("lang.rpt"), QStringLiteral("title = Lang\ncolumn = CODE_NR | Nr | 8\npage-numbers = yes\n"));
    // 150 equal rows, more than one page holds.
    std::vector<std::tuple<const char *, const char *, double>> rows(150, {"77", "x", 1});
    const QString data = table(QStringLiteral("LANG.DBF"), rows);
    RpReport report(nullptr, QStringLiteral("lang.rpt"), data);
    ASSERT_TRUE(report.IsValid());
    ASSERT_TRUE(report.PrintPreview(QStringLiteral("Lang"), QStringLiteral("lang"), QString(), QString()));
    const QStringList lines = pdfLines(QStringLiteral("lang"));
    // Each row printed exactly once across the pages.
    EXPECT_EQ(lines.count(QStringLiteral("77")), 150);
    // Each page repeats the header, so there are as many "Nr" lines as title lines.
    EXPECT_EQ(lines.count(QStringLiteral("Nr")), lines.count(QStringLiteral("Lang")));
    EXPECT_GE(lines.count(QStringLiteral("Lang")), 2);
    // The number of titles counts the pages, so the last page reads "Seite N von N".
    const QString last = QStringLiteral("Seite %1 von %1").arg(lines.count(QStringLiteral("Lang")));
    EXPECT_TRUE(lines.contains(last)) << lines.join(u'|').toStdString();
}

TEST_F(ReportTest, MissingOrBrokenTemplatesAndTablesAreNotValid)
{
    // Every case below must leave the report invalid, give an error text and refuse PrintPreview.
    const QString data = table(QStringLiteral("T.DBF"), {{"1", "a", 1}});
    const QString good = QStringLiteral("title = T\ncolumn = CODE_NR | Nr | 8\n");
    const struct {
        const char *what;
        QString templateText;  // empty: no template file
        QString dataPath;
    } cases[] = {
        {"no template", QString(), data},
        {"unknown key", good + QStringLiteral("farbe = rot\n"), data},
        {"column without width", QStringLiteral("column = CODE_NR | Nr\n"), data},
        {"bad alignment", QStringLiteral("column = CODE_NR | Nr | 8 | schief\n"), data},
        {"no column", QStringLiteral("title = T\n"), data},
        {"not UTF-8", QString::fromLatin1("title = \xff\ncolumn = CODE_NR | Nr | 8\n"), data},
        {"no table", good, dir.filePath(QStringLiteral("FEHLT.DBF"))},
        {"no table named", good, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the previous case's template makes the "no template" case find none.
        QFile::remove(dir.filePath(QStringLiteral("r.rpt")));
        // An empty template text writes no file at all.
        if (!c.templateText.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("r.rpt")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Latin-1 bytes for the one case that is not UTF-8.
            f.write(c.what == std::string_view("not UTF-8") ? c.templateText.toLatin1() : c.templateText.toUtf8());
        }
        RpReport report(nullptr, QStringLiteral("r.rpt"), c.dataPath);
        EXPECT_FALSE(report.IsValid());
        EXPECT_FALSE(report.errorText().isEmpty());
        EXPECT_FALSE(report.PrintPreview(QStringLiteral("T"), QStringLiteral("t.prn"), QString(), QString()));
    }
    // An expression that names no field is found when the report is made.
    write(QStringLiteral("r.rpt"), QStringLiteral("column = KEINFELD | Nr | 8\n"));
    // Still valid: the template parses, and field names are only checked when the report is
    // printed.
    RpReport report(nullptr, QStringLiteral("r.rpt"), data);
    ASSERT_TRUE(report.IsValid());
    EXPECT_FALSE(report.PrintPreview(QStringLiteral("T"), QStringLiteral("t.prn"), QString(), QString()));
    EXPECT_TRUE(report.errorText().contains(QLatin1String("KEINFELD")));
    // The failed print leaves no t.pdf behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("t.pdf"))));
}

// The preview's "PDF..." chooses the file through the program's file dialog
// (here the recorder), from the preview, offering the print file's name and
// having the dialog confirm a file that exists; the report goes there.
TEST_F(ReportTest, ThePreviewsPdfButtonChoosesThroughTheFileDialogService)
{
    write(QStringLiteral("flbil.rpt"), QString::fromUtf8(kTemplate));
    const QString data = table(QStringLiteral("FL_PLAN.DBF"), {{"99200", "Wald", 2500}});
    RpReport report(nullptr, QStringLiteral("FLBIL.RPT"), data, {{QStringLiteral("fl_bi"), data}});
    ASSERT_TRUE(report.IsValid()) << report.errorText().toStdString();
    // Without a service PrintPreview shows the real QPrintPreviewDialog, which the timer below
    // drives.
    setPreviewService({});
    // The recorder notes each save request and answers it with the chosen path, where the report
    // is then read from.
    platform::gui::RecordingFileDialogs files;
    const QString chosen = dir.filePath(QStringLiteral("gewählt.pdf"));
    files.answer(chosen);
    // Presses "PDF..." once in the preview, then closes it; a file dialog of
    // its own would wait for input: it is noted and closed.
    QPointer<QPrintPreviewDialog> preview;
    const QWidget *shownPreview = nullptr;  // compared only, once it is gone
    // A QFileDialog showing up would mean the preview asked outside the recorder.
    int ownDialogs = 0;
    QTimer driver;
    // Every tick looks at the active modal widget: rejects a QFileDialog, triggers "PDF..." on the
    // preview's first appearance, and closes the preview on any later tick.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *own = qobject_cast<QFileDialog *>(modal)) {
            ++ownDialogs;
            own->reject();
        } else if (auto *shown = qobject_cast<QPrintPreviewDialog *>(modal); shown && !preview) {
            preview = shown;
            shownPreview = shown;
            for (QAction *a : shown->findChild<QToolBar *>()->actions())
                if (a->text() == QStringLiteral("PDF..."))
                    QTimer::singleShot(0, a, &QAction::trigger);
        } else if (modal && modal == preview) {
            preview->reject();
        }
    });
    // Started before PrintPreview because the preview is modal while PrintPreview runs; the ticks
    // are what end the call.
    driver.start(10);
    ASSERT_TRUE(report.PrintPreview(QStringLiteral("Flächenbilanz"), QStringLiteral("Flächenbilanz.prn"),
                                    QStringLiteral("Drucken"), QStringLiteral("Drucke Flächenbilanz...")));
    driver.stop();
    EXPECT_EQ(ownDialogs, 0);
    // Exactly one save request, carrying the owner, caption, suggested name, pattern and overwrite
    // flag checked below.
    ASSERT_EQ(files.saveRequests().size(), 1);
    const platform::gui::FileSaveRequest &asked = files.saveRequests().front();
    EXPECT_TRUE(shownPreview && asked.owner == shownPreview);
    // The caption is PrintPreview's third argument.
    EXPECT_EQ(asked.caption, "Drucken");
    EXPECT_EQ(asked.suggested, "Flächenbilanz.pdf");
    EXPECT_EQ(asked.pattern, "*.pdf");
    EXPECT_TRUE(asked.confirmOverwrite);
    QStringList lines;
    // Read from the chosen path, not through pdfLines(), which would look in dir under the print
    // file's name.
    for (const QString &line : pdftext::lines(chosen))
        lines << line.simplified();
    EXPECT_TRUE(lines.contains(QStringLiteral("99200 Wald 2500.00 0.2500"))) << lines.join('|').toStdString();
}

TEST(ReportNames, PdfIsNamedAfterThePrintFile)
{
    // The folder and the last suffix go; "a.b.prn" keeps "a.b".
    EXPECT_EQ(pdfFileName(QStringLiteral("Flächenbilanz.prn")), "Flächenbilanz.pdf");
    EXPECT_EQ(pdfFileName(QStringLiteral("/x/Mengenbilanz")), "Mengenbilanz.pdf");
    EXPECT_EQ(pdfFileName(QStringLiteral("a.b.prn")), "a.b.pdf");
}

}  // namespace
