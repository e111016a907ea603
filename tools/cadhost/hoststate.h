#pragma once
// The stand-in CAD host's state: release, system variables, profiles with
// their paths (kept in the registry store like the host keeps its settings, so
// they survive a restart), documents, loaded applications, the journal of
// every call and command, and the failures injected by the control class.

#include "platform/core/value.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace cadhost {

using platform::Value;

struct Failure {
    QString kind;  // busy, exception, disconnect, noreply
    int remaining = 0;
};

class HostState : public QObject {
    Q_OBJECT
public:
    explicit HostState(QString release, QObject *parent = nullptr);

    QString release() const { return release_; }
    void setRelease(const QString &release);
    bool isR14() const { return release_ == QLatin1String("14"); }

    // Throws a host exception when the member belongs to the other release.
    void requireRelease(const QString &release, const QString &member) const;

    // Journal and commands.
    void journal(const QString &entry);
    const QStringList &journalEntries() const { return journal_; }
    // Records a command with its channel ("SendCommand" or "DDE") and runs the
    // AutoLISP it holds.
    void command(const QString &channel, const QString &text);
    const QStringList &commands() const { return commands_; }
    const QStringList &commandChannels() const { return channels_; }
    void clearJournal();

    // Failures by member name (without case).
    void injectFailure(const QString &member, const QString &kind, int count);
    void clearFailures() { failures_.clear(); }
    // Raises the injected failure of the member, if one is due.
    void failIfInjected(const QString &member);
    int noReplyMs = 3000;

    // System variables (names upper case).
    Value variable(const QString &name) const;
    void setVariable(const QString &name, const Value &value);
    QString mapVersion = QStringLiteral("4.5");
    QStringList loadedLisp;
    bool menuInitialised = false;

    // Profiles and paths.
    QStringList profiles() const;
    QString activeProfile() const;
    void setActiveProfile(const QString &name);  // host exception when unknown
    void copyProfile(const QString &from, const QString &to);
    void addProfile(const QString &name);
    QString supportPath() const;
    void setSupportPath(const QString &path);
    QString printerStyleSheetPath() const;
    void setPrinterStyleSheetPath(const QString &path);

    QString caption;
    bool visible = true;
    QStringList loadedArx;

    // The main window: shown maximised / brought to the front.
    int windowShowCommand = 0;
    bool windowForeground = false;

    // Evaluates the AutoLISP of one command text; false when it is not a list.
    bool evaluateLisp(const QString &text);

signals:
    void journalled(const QString &entry);
    void captionChanged(const QString &caption);
    void releaseChanged(const QString &release);
    void quitRequested();

private:
    QString profileKey(const QString &name) const;
    QString profilesKey() const;

    QString release_;
    QStringList journal_;
    QStringList commands_;
    QStringList channels_;
    QHash<QString, Failure> failures_;
    QHash<QString, Value> variables_;
    QString activeProfile_;
};

// Failure to raise as a host exception (subsystem "AutoCAD").
[[noreturn]] void hostException(const QString &description);

// Writes a small drawing file: the release's version mark, a name line and a
// preview image (BMP) with its size.
bool writeDrawing(const QString &path, const QString &release, const QString &name);

}  // namespace cadhost
