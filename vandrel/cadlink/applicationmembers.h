#pragma once
// The automation members that the application object offers its clients (the
// CAD-side add-on above all) besides its properties: program folders, law
// texts, messages, the clipboard and the customer code conversions
// (codeconversions.h). Every member writes one program-log line
// "ActiveX-Anfrage: " with its name and arguments.
//
// addAutomationMembers adds them to the application object's automation
// object and answers the state they keep; the application object holds it for
// its life.

#include "platform/core/value.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vandrel {

class AutomationServer;
class CodeConversions;

// What the members ask of the shell; missing hooks fall back as noted.
struct ApplicationMemberHooks {
    // SHOWGESETZE: opens the law text of that file name (ending in ".HLP")
    // in the SYS folder; false when it was not shown. Without it the
    // desktop's viewer opens the file.
    std::function<bool(const QString &fileName)> showLaw;
    // SHOWINFO: the about window with the application object as owner.
    // Without it ZEMT_INFO shows nothing.
    std::function<void()> showInfo;
};

class ApplicationMembers {
public:
    ApplicationMembers(AutomationServer &server, ApplicationMemberHooks hooks = {});
    ~ApplicationMembers();
    ApplicationMembers(const ApplicationMembers &) = delete;
    ApplicationMembers &operator=(const ApplicationMembers &) = delete;

    // Program folders and the active project by key; "" for unknown keys.
    QString GETSYSTEMINFO(const QString &key);
    // The law text of that name from the SYS folder. Only a file of that
    // folder opens (no folder part, ending in ".HLP", existing); any other
    // name gets the not-found box. A law text not shown is refused
    // (AutomationException) after its box.
    void SHOWGESETZ(const QString &name);
    // A box of the type (INFO, WARNING, ERROR), the about window (ZEMT_INFO)
    // or the "Programmfehler" box, refused after it; "|" in text starts a
    // new line.
    void SHOWMESSAGE(const QString &type, const QString &text);
    // Puts text on the clipboard, "|" starting a new line; answers 1.
    int COPY(const QString &text);

    AutomationServer &server() { return server_; }
    // The code conversion members with the table servers they hold
    // (ODBNUTZZUORD, ODBQUENMARK, DBTARROW).
    CodeConversions &conversions() { return *conversions_; }

private:
    AutomationServer &server_;
    ApplicationMemberHooks hooks_;
    std::shared_ptr<CodeConversions> conversions_;
};

// Adds the members to server.automationObject(); the answer keeps their
// state and must live as long as the server serves.
std::shared_ptr<ApplicationMembers> addAutomationMembers(AutomationServer &server, ApplicationMemberHooks hooks = {});

// An automation argument as text: strings as they are, a missing argument or
// nil as "", numbers, logicals (.T./.F.) and dates (dd.mm.yyyy) in their text
// form; other values give "".
QString argumentText(const std::vector<platform::Value> &args, std::size_t index);

// The existing file of that name in folder, found without regard to case; ""
// when the name is not a plain file name (empty, ".", "..", or holding "/" or
// "\\"), so that names from clients never reach another folder.
QString plainFileIn(const QString &folder, const QString &name);

// Writes "ActiveX-Anfrage: " + request to the program log; of a request longer
// than 1,000 characters only the first 1,000 and its length.
void logRequest(const QString &request);

}  // namespace vandrel
