/*
 * Shows the host journal live. Each journalled entry reaches add(), which always lists commands
 * and lists other calls only while the checkbox is ticked. The title and the release note follow
 * the caption and release signals.
 */
#include "journalwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace cadhost {

JournalWindow::JournalWindow(HostState &state, QWidget *parent)
    : QWidget(parent), state_(state), list_(new QListWidget(this)),
      allCalls_(new QCheckBox(QStringLiteral("Alle Aufrufe zeigen"), this))
{
    // Starts from the current caption; later changes arrive through captionChanged.
    setWindowTitle(state.caption);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Stellvertreter des CAD-Programms (Release %1): "
                                           "zeichnet nur auf, was Vandrel sendet.")
                                .arg(state.release()),
                            this);
    layout->addWidget(note);
    layout->addWidget(list_);
    layout->addWidget(allCalls_);
    resize(640, 360);
    connect(&state, &HostState::journalled, this, &JournalWindow::add);
    connect(&state, &HostState::captionChanged, this, &QWidget::setWindowTitle);
    connect(&state, &HostState::releaseChanged, note, [note](const QString &release) {
        note->setText(QStringLiteral("Stellvertreter des CAD-Programms (Release %1): "
                                     "zeichnet nur auf, was Vandrel sendet.")
                          .arg(release));
    });
}

void JournalWindow::add(const QString &entry)
{
    // Commands are recognised by the channel prefix that HostState::command writes. The checkbox
    // filters only entries that arrive later, so ticking it does not bring back earlier calls.
    const bool isCommand = entry.startsWith(QLatin1String("SendCommand: ")) || entry.startsWith(QLatin1String("DDE: "));
    if (!isCommand && !allCalls_->isChecked())
        return;
    list_->addItem(entry);
    list_->scrollToBottom();
}

}  // namespace cadhost
