/*
 * Builds the automation objects that a client drives to talk to a CAD host: Application with its
 * Preferences, Files, Profiles and Documents children, each Document with a Viewport, a Control
 * object for the driving side, and a DDE server. All of them share one HostState through pointers
 * captured in their property and method lambdas, so a path set through Files, Preferences or
 * Control reads back the same everywhere. Calls reaching HostObject::invoke are journalled and may
 * then fail by injection. Some members also go through requireRelease: "14" for the Preferences
 * paths, "15" for Documents, Files, Profiles and SendCommand.
 */
#include "hostobjects.h"

#include <QFileInfo>

namespace cadhost {

namespace bus = platform::bus;
using Args = std::vector<Value>;

namespace {

// Values outside the enum fall through to "call", as Call does, so the journal always gets one of
// the three words.
QString kindText(bus::InvokeKind kind)
{
    switch (kind) {
    case bus::InvokeKind::Get: return QStringLiteral("get");
    case bus::InvokeKind::Put: return QStringLiteral("put");
    case bus::InvokeKind::Call: break;
    }
    return QStringLiteral("call");
}

// A missing argument reads as a default Value, so a member called with too few arguments works on
// that instead of failing here.
Value arg(const Args &args, size_t i) { return i < args.size() ? args[i] : Value(); }

QString fileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

Value stringList(const QStringList &list)
{
    platform::Array items;
    for (const QString &s : list)
        items.emplace_back(s);
    return Value::array(std::move(items));
}

}  // namespace

Value HostObject::invoke(bus::InvokeKind kind, const QString &member, const Args &args)
{
    QStringList shown;
    // Strings are quoted and other values use debugString. For example, LoadArx with "x.arx"
    // journals: Application.LoadArx call "x.arx". A call without arguments ends after the kind
    // word.
    for (const Value &a : args)
        shown.append(a.isString() ? QLatin1Char('"') + a.toString() + QLatin1Char('"') : a.debugString());
    state_.journal(name_ + QLatin1Char('.') + member + QLatin1Char(' ') + kindText(kind) +
                   (shown.isEmpty() ? QString() : QLatin1Char(' ') + shown.join(QStringLiteral(", "))));
    // The journal line is written before the injected failure is checked, so a call that is made
    // to fail still appears in the journal.
    state_.failIfInjected(member);
    return AutomationObject::invoke(kind, member, args);
}

Application::Application(HostState &state) : HostObject(state, QStringLiteral("Application"))
{
    // The lambdas keep raw pointers to the state and to this Application, so both must outlive
    // every child object a client still holds.
    HostState *s = &state;
    preferences_ = std::make_shared<HostObject>(state, QStringLiteral("Preferences"));
    files_ = std::make_shared<HostObject>(state, QStringLiteral("Files"));
    profiles_ = std::make_shared<HostObject>(state, QStringLiteral("Profiles"));
    documentsObject_ = std::make_shared<HostObject>(state, QStringLiteral("Documents"));
    // The host starts with one unnamed drawing, Zeichnung1.dwg, as the active document. The
    // ActiveDocument setter below refuses anything that is not a Document, and Control's
    // ActiveDocumentName dereferences active_ on that basis.
    active_ = addDocument({});

    // Visible reads as -1 for true and 0 for false. The setter takes a logical or any number,
    // nonzero meaning true, so putting 2 reads back -1. Control's Visible reports the same flag as
    // a plain logical.
    addProperty(QStringLiteral("Visible"), [s] { return Value(s->visible ? -1 : 0); },
                [s](const Value &v) {
                    s->visible = v.isLogic() ? v.toLogic() : v.toNumber() != 0;
                    return Value(s->visible ? -1 : 0);
                });
    addProperty(QStringLiteral("Caption"), [s] { return Value(s->caption); });
    addProperty(QStringLiteral("ActiveDocument"), [this] { return Value(active_); },
                [this](const Value &v) {
                    const auto document = v.objectAs<Document>();
                    if (!document)
                        hostException(QStringLiteral("Kein Dokument"));
                    active_ = document;
                    return v;
                });
    addProperty(QStringLiteral("Preferences"), [this] { return Value(preferences_); });
    addProperty(QStringLiteral("Documents"), [this, s] {
        s->requireRelease(QStringLiteral("15"), QStringLiteral("Documents"));
        return Value(documentsObject_);
    });
    addMethod(QStringLiteral("LoadArx"), [s](const Args &a) {
        // Only the upper-cased file name is kept, so "C:/arx/Foo.arx" and "foo.ARX" are one entry,
        // and loading twice does not add it again.
        const QString name = fileNameOf(arg(a, 0).toString()).toUpper();
        if (name.isEmpty())
            hostException(QStringLiteral("Kein Anwendungsname"));
        if (!s->loadedArx.contains(name))
            s->loadedArx.append(name);
        return Value();
    });
    addMethod(QStringLiteral("UnloadArx"), [s](const Args &a) {
        // Unload compares the whole upper-cased argument, so it needs the bare name as ListArx
        // shows it: "foo.arx" unloads FOO.ARX, while a full path does not.
        if (!s->loadedArx.removeOne(arg(a, 0).toString().toUpper()))
            hostException(QStringLiteral("Anwendung nicht geladen: ") + arg(a, 0).toString());
        return Value();
    });
    addMethod(QStringLiteral("ListArx"), [s](const Args &) { return stringList(s->loadedArx); });
    addMethod(QStringLiteral("Quit"), [s](const Args &) {
        s->journal(QStringLiteral("Beenden"));
        // Application.Quit journals and emits quitRequested; Control's Quit calls the function
        // handed to Control instead.
        emit s->quitRequested();
        return Value();
    });

    // Preferences: release 14 has the paths here, release 2000 in Files and Profiles.
    preferences_->addProperty(
        QStringLiteral("SupportPath"),
        [s] {
            s->requireRelease(QStringLiteral("14"), QStringLiteral("Preferences.SupportPath"));
            return Value(s->supportPath());
        },
        [s](const Value &v) {
            s->requireRelease(QStringLiteral("14"), QStringLiteral("Preferences.SupportPath"));
            s->setSupportPath(v.toString());
            return Value(s->supportPath());
        });
    preferences_->addProperty(
        QStringLiteral("ActiveProfile"),
        [s] {
            s->requireRelease(QStringLiteral("14"), QStringLiteral("Preferences.ActiveProfile"));
            return Value(s->activeProfile());
        },
        [s](const Value &v) {
            s->requireRelease(QStringLiteral("14"), QStringLiteral("Preferences.ActiveProfile"));
            // Only this setter adds an unknown profile before activating it;
            // Profiles.ActiveProfile and Control's ActiveProfile pass the name straight to
            // setActiveProfile.
            if (!s->profiles().contains(v.toString()))
                s->addProfile(v.toString());
            s->setActiveProfile(v.toString());
            return Value(s->activeProfile());
        });
    preferences_->addProperty(QStringLiteral("Files"), [this, s] {
        s->requireRelease(QStringLiteral("15"), QStringLiteral("Preferences.Files"));
        return Value(files_);
    });
    preferences_->addProperty(QStringLiteral("Profiles"), [this, s] {
        s->requireRelease(QStringLiteral("15"), QStringLiteral("Preferences.Profiles"));
        return Value(profiles_);
    });
    files_->addProperty(QStringLiteral("SupportPath"), [s] { return Value(s->supportPath()); },
                        [s](const Value &v) {
                            s->setSupportPath(v.toString());
                            return Value(s->supportPath());
                        });
    files_->addProperty(QStringLiteral("PrinterStyleSheetPath"), [s] { return Value(s->printerStyleSheetPath()); },
                        [s](const Value &v) {
                            s->setPrinterStyleSheetPath(v.toString());
                            return Value(s->printerStyleSheetPath());
                        });
    profiles_->addProperty(QStringLiteral("ActiveProfile"), [s] { return Value(s->activeProfile()); },
                           [s](const Value &v) {
                               s->setActiveProfile(v.toString());
                               return Value(s->activeProfile());
                           });
    profiles_->addMethod(QStringLiteral("CopyProfile"), [s](const Args &a) {
        s->copyProfile(arg(a, 0).toString(), arg(a, 1).toString());
        return Value();
    });

    documentsObject_->addProperty(QStringLiteral("Count"), [this] { return Value(qint64(documents_.size())); });
    documentsObject_->addMethod(QStringLiteral("Item"), [this](const Args &a) {
        // Item is zero-based: with two documents, 0 and 1 are valid, while 2 or -1 is refused.
        const std::int64_t i = arg(a, 0).toInteger();
        if (i < 0 || i >= std::int64_t(documents_.size()))
            hostException(QStringLiteral("Index außerhalb des gültigen Bereichs"));
        return Value(documents_[size_t(i)]);
    });
    documentsObject_->addMethod(QStringLiteral("Open"), [this](const Args &a) {
        const QString path = arg(a, 0).toString();
        if (!QFileInfo(path).isFile())
            hostException(QStringLiteral("Datei nicht gefunden: ") + path);
        // Each Open appends a new Document and makes it active, even for a path that is already
        // open.
        active_ = addDocument(path);
        return Value(active_);
    });
    documentsObject_->addMethod(QStringLiteral("Add"), [this](const Args &) {
        active_ = addDocument({});
        return Value(active_);
    });
}

std::shared_ptr<Document> Application::addDocument(const QString &fullName)
{
    // Unnamed drawings take the next value of unnamed_, which Document.New increments too. After
    // the startup drawing Zeichnung1.dwg, Add gives Zeichnung2.dwg, and then New on any document
    // gives Zeichnung3.dwg.
    const QString name = fullName.isEmpty() ? QStringLiteral("Zeichnung%1.dwg").arg(++unnamed_) : fileNameOf(fullName);
    auto document = std::make_shared<Document>(state_, *this, fullName, name);
    documents_.push_back(document);
    return document;
}

Document::Document(HostState &state, Application &app, QString full, QString shortName)
    : HostObject(state, QStringLiteral("Document")), fullName(std::move(full)), name(std::move(shortName))
{
    HostState *s = &state;
    Application *a = &app;
    viewport_ = std::make_shared<HostObject>(state, QStringLiteral("Viewport"));
    viewport_->addMethod(QStringLiteral("ZoomExtents"), [](const Args &) { return Value(); });
    addProperty(QStringLiteral("Name"), [this] { return Value(name); });
    addProperty(QStringLiteral("FullName"), [this] { return Value(fullName); });
    addProperty(QStringLiteral("ActiveViewport"), [this] { return Value(viewport_); });
    addMethod(QStringLiteral("SendCommand"), [s](const Args &args) {
        s->requireRelease(QStringLiteral("15"), QStringLiteral("SendCommand"));
        s->command(QStringLiteral("SendCommand"), arg(args, 0).toString());
        return Value();
    });
    addMethod(QStringLiteral("GetVariable"), [s](const Args &args) {
        // An unknown system variable is refused here, unlike Control.Variable, which hands back
        // nil.
        const Value v = s->variable(arg(args, 0).toString());
        if (v.isNil())
            hostException(QStringLiteral("Unbekannte Systemvariable: ") + arg(args, 0).toString());
        return v;
    });
    addMethod(QStringLiteral("New"), [this, a](const Args &) {
        // New keeps the document in the list; it only forgets the document's path and gives it a
        // fresh unnamed name.
        fullName.clear();
        name = QStringLiteral("Zeichnung%1.dwg").arg(++a->unnamed_);
        return Value();
    });
    // Open renames this document in place, unlike Documents.Open, which appends a new one.
    addMethod(QStringLiteral("Open"), [this](const Args &args) {
        const QString path = arg(args, 0).toString();
        if (!QFileInfo(path).isFile())
            hostException(QStringLiteral("Datei nicht gefunden: ") + path);
        fullName = path;
        name = fileNameOf(path);
        return Value();
    });
    addMethod(QStringLiteral("SaveAs"), [this, s](const Args &args) {
        const QString path = arg(args, 0).toString();
        // The drawing is written in the state's current release under its file name. Only after a
        // successful write does the document take the path, which FindWindow's title match then
        // uses.
        if (path.isEmpty() || !writeDrawing(path, s->release(), fileNameOf(path)))
            hostException(QStringLiteral("Zeichnung kann nicht gespeichert werden: ") + path);
        fullName = path;
        name = fileNameOf(path);
        return Value();
    });
}

// Control gives the driving side direct access to the shared state (the journal, recorded
// commands, variables, profiles, paths and failure injection), with none of the requireRelease
// checks of the Application tree.
Control::Control(HostState &state, Application &app, std::function<void()> quit)
{
    HostState *s = &state;
    Application *a = &app;
    addProperty(QStringLiteral("Release"), [s] { return Value(s->release()); },
                [s](const Value &v) {
                    s->setRelease(v.toString());
                    return Value(s->release());
                });
    addProperty(QStringLiteral("Journal"), [s] { return stringList(s->journalEntries()); });
    addProperty(QStringLiteral("Commands"), [s] { return stringList(s->commands()); });
    addProperty(QStringLiteral("CommandChannels"), [s] { return stringList(s->commandChannels()); });
    addMethod(QStringLiteral("ClearJournal"), [s](const Args &) {
        s->clearJournal();
        return Value();
    });
    addMethod(QStringLiteral("Variable"), [s](const Args &args) { return s->variable(arg(args, 0).toString()); });
    addMethod(QStringLiteral("SetVariable"), [s](const Args &args) {
        s->setVariable(arg(args, 0).toString(), arg(args, 1));
        return Value();
    });
    addProperty(QStringLiteral("MapVersion"), [s] { return Value(s->mapVersion); },
                [s](const Value &v) { return Value(s->mapVersion = v.toString()); });
    // Only Control can change the caption, and each change emits captionChanged;
    // Application.Caption is read-only.
    addProperty(QStringLiteral("Caption"), [s] { return Value(s->caption); },
                [s](const Value &v) {
                    s->caption = v.toString();
                    emit s->captionChanged(s->caption);
                    return Value(s->caption);
                });
    addProperty(QStringLiteral("Visible"), [s] { return Value(s->visible); });
    addProperty(QStringLiteral("SupportPath"), [s] { return Value(s->supportPath()); },
                [s](const Value &v) {
                    s->setSupportPath(v.toString());
                    return Value(s->supportPath());
                });
    addProperty(QStringLiteral("PrinterStyleSheetPath"), [s] { return Value(s->printerStyleSheetPath()); },
                [s](const Value &v) {
                    s->setPrinterStyleSheetPath(v.toString());
                    return Value(s->printerStyleSheetPath());
                });
    addProperty(QStringLiteral("ActiveProfile"), [s] { return Value(s->activeProfile()); },
                [s](const Value &v) {
                    s->setActiveProfile(v.toString());
                    return Value(s->activeProfile());
                });
    addProperty(QStringLiteral("Profiles"), [s] { return stringList(s->profiles()); });
    addMethod(QStringLiteral("AddProfile"), [s](const Args &args) {
        s->addProfile(arg(args, 0).toString());
        return Value();
    });
    addMethod(QStringLiteral("InjectFailure"), [s](const Args &args) {
        // The three arguments go to injectFailure as given, the third cut to int.
        s->injectFailure(arg(args, 0).toString(), arg(args, 1).toString(), int(arg(args, 2).toInteger()));
        return Value();
    });
    addMethod(QStringLiteral("ClearFailures"), [s](const Args &) {
        s->clearFailures();
        return Value();
    });
    addProperty(QStringLiteral("NoReplyMilliseconds"), [s] { return Value(s->noReplyMs); },
                [s](const Value &v) { return Value(s->noReplyMs = int(v.toInteger())); });
    addProperty(QStringLiteral("Documents"), [a] {
        QStringList names;
        for (const auto &d : a->documents())
            names.append(d->fullName.isEmpty() ? d->name : d->fullName);
        return stringList(names);
    });
    addProperty(QStringLiteral("ActiveDocumentName"), [a] {
        const auto d = a->activeDocument();
        return Value(d->fullName.isEmpty() ? d->name : d->fullName);
    });
    addProperty(QStringLiteral("LoadedArx"), [s] { return stringList(s->loadedArx); });
    addProperty(QStringLiteral("LoadedLisp"), [s] { return stringList(s->loadedLisp); });
    addProperty(QStringLiteral("MenuInitialised"), [s] { return Value(s->menuInitialised); });
    // The desktop's window functions, for the host's main window only. While
    // a saved drawing is active the window's title also names it, as
    // "<caption> - [<file>]"; a title search ignores case.
    addMethod(QStringLiteral("FindWindow"), [s, a](const Args &args) {
        const QString title = arg(args, 0).toString();
        // An exact, case-sensitive match of the caption answers window handle 1; an empty title
        // never matches the caption.
        if (!title.isEmpty() && title == s->caption)
            return Value(1);
        const auto d = a->activeDocument();
        // Otherwise the title must equal "<caption> - [<full path>]", ignoring case. With caption
        // "CAD" and /d/a.dwg active, "cad - [/d/a.dwg]" gives 1, while "cad" alone gives 0 because
        // the first test keeps case.
        const bool drawing = d && !d->fullName.isEmpty() &&
                             title.compare(s->caption + QStringLiteral(" - [") + d->fullName + QLatin1Char(']'),
                                           Qt::CaseInsensitive) == 0;
        return Value(drawing ? 1 : 0);
    });
    addMethod(QStringLiteral("ShowWindow"), [s](const Args &args) {
        // Only handle 1, the one FindWindow gives, is served; any other handle answers false and
        // changes nothing.
        if (arg(args, 0).toInteger() != 1)
            return Value(false);
        s->windowShowCommand = int(arg(args, 1).toInteger());
        s->journal(QStringLiteral("Fenster anzeigen %1").arg(s->windowShowCommand));
        return Value(true);
    });
    addMethod(QStringLiteral("SetForegroundWindow"), [s](const Args &args) {
        if (arg(args, 0).toInteger() != 1)
            return Value(false);
        s->windowForeground = true;
        s->journal(QStringLiteral("Fenster nach vorn"));
        return Value(true);
    });
    addProperty(QStringLiteral("WindowShowCommand"), [s] { return Value(s->windowShowCommand); });
    addProperty(QStringLiteral("WindowForeground"), [s] { return Value(s->windowForeground); });
    addMethod(QStringLiteral("Quit"), [quit](const Args &) {
        quit();
        return Value();
    });
}

R14DdeServer::R14DdeServer(HostState &state, QDBusConnection connection)
    : DdeServer(QStringLiteral("autocad.r14.dde"), std::move(connection)), state_(state)
{
    // Only the SYSTEM topic is offered; its execute requests arrive in executeRequest.
    addTopic(platform::bus::DdeTopic(QStringLiteral("SYSTEM")));
}

bool R14DdeServer::executeRequest(const platform::bus::DdeEvent &event)
{
    try {
        // failIfInjected signals by throwing, so an injected Execute failure makes the request
        // answer false before any command is recorded.
        state_.failIfInjected(QStringLiteral("Execute"));
    } catch (const std::exception &) {
        return false;
    }
    // The text is recorded under the DDE channel, beside the SendCommand channel that Document
    // uses; Control's Commands and CommandChannels show both.
    state_.command(QStringLiteral("DDE"), event.data);
    return true;
}

}  // namespace cadhost
