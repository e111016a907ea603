/*
 * Builds the progress dialog with two bars ranging from 1 to 100, plus setters for the totals, the
 * text lines and the bar positions. moveBar serves both bars: it first processes pending events,
 * so the dialog repaints while the caller works, then sets a percentage.
 */
#include "wdlgupdateobjektdbs.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace vandrel {

namespace {
// The whole-number position of step n of total; a total of 0 leaves the bar.
void moveBar(QProgressBar *bar, std::int64_t n, std::uint32_t total)
{
    QCoreApplication::processEvents();
    if (total == 0)
        return;
    // The product is 64-bit, so n * 100 cannot overflow for large counts; step 37 of 50 gives 74.
    // A result outside 1 to 100, such as step 0, leaves the bar where it was, as QProgressBar
    // ignores out-of-range values.
    bar->setValue(int(n * 100 / std::int64_t(total)));
}
}  // namespace

WDLGUPDATEOBJEKTDBS::WDLGUPDATEOBJEKTDBS(platform::gui::Window *owner) : MyDialogWindow(owner, false)
{
    UseLayout(ui);
    setWindowTitle(QStringLiteral("Ich aktualisiere die Objektdatenbanken..."));
    // The flags give a title bar with no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    for (QProgressBar *bar : {ui.BARDATEI, ui.BARSATZ}) {
        bar->setRange(1, 100);
        bar->setValue(1);
    }
}

const platform::gui::Handlers &WDLGUPDATEOBJEKTDBS::handlers() const
{
    static const platform::gui::Handlers table(MyDialogWindow::handlers(),
                                               {VANDREL_HANDLER(WDLGUPDATEOBJEKTDBS, PBAbbruch)});
    return table;
}

void WDLGUPDATEOBJEKTDBS::DATEI(const QString &text)
{
    ui.FTDATEI->setText(QStringLiteral("Bearbeite Profil: ") + text);
}

void WDLGUPDATEOBJEKTDBS::SATZ(std::int64_t number)
{
    ui.FTSATZ->setText(QStringLiteral("Bearbeite Objekt: ") + QString::number(number));
}

bool WDLGUPDATEOBJEKTDBS::UPDATEBARDATEI(std::int64_t n)
{
    moveBar(ui.BARDATEI, n, totalDateien_);
    // Always true; the result carries no request to cancel.
    return true;
}

bool WDLGUPDATEOBJEKTDBS::UPDATEBARSATZ(std::int64_t n)
{
    moveBar(ui.BARSATZ, n, totalSaetze_);
    return true;
}

}  // namespace vandrel
