/*
 * Implements the host state: release switching, the journal with its command and channel lists,
 * injected failures that throw on demand, system variables, profiles kept in the registry store, a
 * minimal AutoLISP evaluator, and a writer for drawing files. A command goes from command() into
 * the journal and then into evaluateLisp(), which parses with Reader and acts on a few heads by
 * changing variables, loadedLisp or menuInitialised. Each profile and path accessor rebuilds its
 * key from the CurVer value on every call, so CurVer must exist first, which the constructor
 * ensures.
 */
#include "hoststate.h"

#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "vexaclas/core/registry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <memory>
#include <vector>

namespace cadhost {

namespace {

const QString kR15Key = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
const QString kDefaultCurVer = QStringLiteral("ACAD-1:407");
const QString kFirstProfile = QStringLiteral("<<Unbenanntes Profil>>");

// Variable names and failure members are keyed through this, so their lookups ignore case.
QString upper(const QString &s) { return platform::upperCp1252(s); }

// A small AutoLISP reader: lists, string literals with escapes, atoms.
struct Node {
    // A List keeps its elements in children; String and Atom keep their characters in text.
    enum Kind { List, String, Atom } kind = Atom;
    QString text;
    std::vector<Node> children;
};

// Reads one form per call and advances pos_; it holds a reference to the text, so that string must
// outlive the reader.
class Reader {
public:
    explicit Reader(const QString &text) : s_(text) {}

    // Skips whitespace first, so trailing blanks count as the end.
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= s_.size();
    }

    // False on a syntax error.
    bool read(Node &node)
    {
        skipBlanks();
        if (pos_ >= s_.size())
            return false;
        const QChar c = s_[pos_];
        // Reads children recursively up to the matching close paren; reaching the end first, or
        // any error in a child, fails the whole list.
        if (c == QLatin1Char('(')) {
            ++pos_;
            node.kind = Node::List;
            for (;;) {
                skipBlanks();
                if (pos_ >= s_.size())
                    return false;
                if (s_[pos_] == QLatin1Char(')')) {
                    ++pos_;
                    return true;
                }
                Node child;
                if (!read(child))
                    return false;
                node.children.push_back(std::move(child));
            }
        }
        // A close paren at the start of a form is a syntax error.
        if (c == QLatin1Char(')'))
            return false;
        if (c == QLatin1Char('"')) {
            ++pos_;
            node.kind = Node::String;
            while (pos_ < s_.size()) {
                QChar ch = s_[pos_++];
                if (ch == QLatin1Char('"'))
                    return true;
                // A backslash takes the next character: n, t, r and e become newline, tab, return
                // and escape, and any other character, such as a quote or a backslash, is kept as
                // itself. A backslash as the last character is kept literally, and the string then
                // counts as unterminated.
                if (ch == QLatin1Char('\\') && pos_ < s_.size()) {
                    ch = s_[pos_++];
                    if (ch == QLatin1Char('n'))
                        ch = QLatin1Char('\n');
                    else if (ch == QLatin1Char('t'))
                        ch = QLatin1Char('\t');
                    else if (ch == QLatin1Char('r'))
                        ch = QLatin1Char('\r');
                    else if (ch == QLatin1Char('e'))
                        ch = QChar(27);
                }
                node.text += ch;
            }
            return false;  // unterminated string
        }
        // Anything else is an atom that runs up to whitespace, a paren or a quote; in foo"x" the
        // atom is foo, and the string is read on the next call.
        node.kind = Node::Atom;
        while (pos_ < s_.size() && !s_[pos_].isSpace() && s_[pos_] != QLatin1Char('(') &&
               s_[pos_] != QLatin1Char(')') && s_[pos_] != QLatin1Char('"'))
            node.text += s_[pos_++];
        return true;
    }

private:
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    const QString &s_;
    qsizetype pos_ = 0;
};

}  // namespace

// Each host-side failure goes through here, so callers always get the same exception type with a
// fixed subsystem name.
void hostException(const QString &description)
{
    throw platform::bus::AutomationException(QStringLiteral("AutoCAD"), description);
}

HostState::HostState(QString release, QObject *parent) : QObject(parent), release_(std::move(release))
{
    // ACADVER is not stored among these, because variable() derives it from the release.
    variables_.insert(QStringLiteral("USERS1"), QString());
    variables_.insert(QStringLiteral("MEASUREMENT"), 1);
    variables_.insert(QStringLiteral("SDI"), 0);
    caption = QStringLiteral("AutoCAD Map");
    vexaclas::Class_HKLM hklm;
    // CurVer must exist before profiles() is called, because profilesKey() builds its path from
    // it.
    if (hklm.GetString(kR15Key, QStringLiteral("CurVer")).isEmpty())
        hklm.WriteString(kR15Key, QStringLiteral("CurVer"), kDefaultCurVer);
    if (profiles().isEmpty())
        addProfile(kFirstProfile);
    // The stored default is used only if it still names a profile; otherwise the first profile
    // becomes active.
    activeProfile_ = vexaclas::Class_HKCU().GetString(profilesKey(), QStringLiteral("(Standard)"));
    if (!profiles().contains(activeProfile_))
        activeProfile_ = profiles().value(0);
}

void HostState::setRelease(const QString &release)
{
    // Any release other than "14" is stored as "15", so "13" or an empty string gives release 15.
    release_ = release == QLatin1String("14") ? QStringLiteral("14") : QStringLiteral("15");
    emit releaseChanged(release_);
}

void HostState::requireRelease(const QString &release, const QString &member) const
{
    if (release_ != release)
        hostException(QStringLiteral("%1 gibt es in Release %2 nicht").arg(member, release_));
}

void HostState::journal(const QString &entry)
{
    // Listeners of journalled, such as the journal window, receive each entry as it is appended.
    journal_.append(entry);
    emit journalled(entry);
}

void HostState::command(const QString &channel, const QString &text)
{
    // commands_ and channels_ grow together, so index i of commands() pairs with index i of
    // commandChannels(). The entry is prefixed with the channel and a colon, which the journal
    // window relies on to recognise commands. The LISP runs after the command is recorded, so text
    // that is not valid LISP is still journalled.
    commands_.append(text);
    channels_.append(channel);
    journal(channel + QStringLiteral(": ") + text);
    evaluateLisp(text);
}

void HostState::clearJournal()
{
    // Clears all three lists together to keep them aligned; injected failures and variables are
    // kept.
    journal_.clear();
    commands_.clear();
    channels_.clear();
}

void HostState::injectFailure(const QString &member, const QString &kind, int count)
{
    // A new injection for the same member replaces the old one, including its count.
    failures_.insert(upper(member), Failure{kind.toLower(), count});
}

void HostState::failIfInjected(const QString &member)
{
    const auto it = failures_.find(upper(member));
    // Only a positive remaining count fires. With count 2, the next two calls fail and the third
    // passes; count 0 never fails.
    if (it == failures_.end() || it->remaining <= 0)
        return;
    --it->remaining;
    const QString kind = it->kind;
    // The failure is journalled before it is raised, so the journal shows it even though the call
    // throws.
    journal(QStringLiteral("Fehler ") + kind + QStringLiteral(": ") + member);
    if (kind == QLatin1String("exception"))
        hostException(QStringLiteral("Ausnahme in ") + member);
    if (kind == QLatin1String("disconnect"))
        throw platform::bus::DispatchError(QStringLiteral("Das aufgerufene Objekt wurde von den Clients getrennt."));
    // noreply sleeps noReplyMs and then falls through to the rejection below; busy and any kind
    // not recognised are rejected at once.
    if (kind == QLatin1String("noreply"))
        QThread::msleep(unsigned(noReplyMs));  // the caller has stopped waiting by now
    throw platform::bus::DispatchError(QStringLiteral("Der Aufruf wurde vom Aufgerufenen abgelehnt."));
}

Value HostState::variable(const QString &name) const
{
    const QString key = upper(name);
    // ACADVER is computed from the release on every read; an unknown name gives an empty Value.
    if (key == QLatin1String("ACADVER"))
        return isR14() ? QStringLiteral("14.01") : QStringLiteral("15.0");
    const auto it = variables_.constFind(key);
    if (it == variables_.constEnd())
        return {};
    return *it;
}

// Stored under the upper-cased name, so setvar "sdi" and SDI address the same entry.
void HostState::setVariable(const QString &name, const Value &value) { variables_.insert(upper(name), value); }

QString HostState::profilesKey() const
{
    // Reads CurVer from the machine store again on each call, so a change there moves every
    // profile lookup to a different key.
    return kR15Key + QLatin1Char('\\') + vexaclas::Class_HKLM().GetString(kR15Key, QStringLiteral("CurVer")) +
           QStringLiteral("\\Profiles");
}

QString HostState::profileKey(const QString &name) const { return profilesKey() + QLatin1Char('\\') + name; }

// Read from the user store on every call and not cached.
QStringList HostState::profiles() const { return vexaclas::Class_HKCU().Get_SubKey_ValueNames(profilesKey()); }

QString HostState::activeProfile() const { return activeProfile_; }

void HostState::setActiveProfile(const QString &name)
{
    if (!profiles().contains(name))
        hostException(QStringLiteral("Profil nicht gefunden: ") + name);
    activeProfile_ = name;
    // Persisted as the default value under the profiles key, which the constructor reads back on
    // the next start.
    vexaclas::Class_HKCU().WriteString(profilesKey(), QStringLiteral("(Standard)"), name);
}

void HostState::copyProfile(const QString &from, const QString &to)
{
    if (!profiles().contains(from))
        hostException(QStringLiteral("Profil nicht gefunden: ") + from);
    // A backslash would make the name a nested key, and an empty or existing name would not give a
    // distinct profile.
    if (to.isEmpty() || to.contains(QLatin1Char('\\')) || profiles().contains(to))
        hostException(QStringLiteral("Profil kann nicht angelegt werden: ") + to);
    vexaclas::Class_HKCU hkcu;
    hkcu.CreateKey(profileKey(to));
    // Only these two values are copied into the new profile.
    for (const QString &value : {QStringLiteral("SupportPath"), QStringLiteral("PrinterStyleSheetPath")})
        hkcu.WriteString(profileKey(to), value, hkcu.GetString(profileKey(from), value));
}

void HostState::addProfile(const QString &name)
{
    vexaclas::Class_HKCU hkcu;
    hkcu.CreateKey(profileKey(name));
    // An existing support path is kept, so adding a profile that already exists leaves its
    // settings untouched.
    if (hkcu.GetString(profileKey(name), QStringLiteral("SupportPath")).isEmpty())
        hkcu.WriteString(profileKey(name), QStringLiteral("SupportPath"), QStringLiteral("/opt/cadhost/support"));
}

QString HostState::supportPath() const
{
    // The path accessors always use the key of the active profile.
    return vexaclas::Class_HKCU().GetString(profileKey(activeProfile_), QStringLiteral("SupportPath"));
}

void HostState::setSupportPath(const QString &path)
{
    vexaclas::Class_HKCU().WriteString(profileKey(activeProfile_), QStringLiteral("SupportPath"), path);
}

QString HostState::printerStyleSheetPath() const
{
    return vexaclas::Class_HKCU().GetString(profileKey(activeProfile_), QStringLiteral("PrinterStyleSheetPath"));
}

void HostState::setPrinterStyleSheetPath(const QString &path)
{
    vexaclas::Class_HKCU().WriteString(profileKey(activeProfile_), QStringLiteral("PrinterStyleSheetPath"), path);
}

bool HostState::evaluateLisp(const QString &text)
{
    // Top-level forms are evaluated in order until the end, a syntax error or a form that is not a
    // list, and effects of forms already run stay. For (setvar "SDI" 1) _LINE the setvar runs, the
    // atom then stops the loop, and the result is true; for _LINE alone the result is false.
    Reader reader(text);
    bool any = false;
    // Strings evaluate to their text and numeric atoms to a double. T in either case evaluates to
    // true, and every other atom to an empty Value.
    std::function<Value(const Node &)> eval = [&](const Node &node) -> Value {
        if (node.kind == Node::String)
            return node.text;
        if (node.kind == Node::Atom) {
            bool isNumber = false;
            const double number = node.text.toDouble(&isNumber);
            if (isNumber)
                return number;
            return node.text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? Value(true) : Value();
        }
        // An empty list, or one whose head is not an atom, yields an empty Value without
        // evaluating its elements.
        if (node.children.empty() || node.children[0].kind != Node::Atom)
            return {};
        const QString head = node.children[0].text.toLower();
        // Arguments are evaluated only when a handler asks for them, and a missing one is an empty
        // Value, so unknown heads evaluate none of their arguments.
        const auto arg = [&](size_t i) { return i < node.children.size() ? eval(node.children[i]) : Value(); };
        if (head == QLatin1String("setvar")) {
            // Both name and value are evaluated, so (setvar "MEASUREMENT" 0) stores the double 0
            // under MEASUREMENT and returns it.
            const Value value = arg(2);
            setVariable(arg(1).toString(), value);
            return value;
        }
        if (head == QLatin1String("map_version"))
            return mapVersion;
        if (head == QLatin1String("vl-load-all")) {
            // Each call appends the first argument's string form, so the same name can appear more
            // than once.
            loadedLisp.append(arg(1).toString());
            return {};
        }
        if (head == QLatin1String("c:menuinit")) {
            menuInitialised = true;
            return {};
        }
        return {};
    };
    while (!reader.atEnd()) {
        Node node;
        if (!reader.read(node) || node.kind != Node::List)
            return any;
        eval(node);
        any = true;
    }
    return any;
}

bool writeDrawing(const QString &path, const QString &release, const QString &name)
{
    // The preview is a 160 by 120 white image with a black rectangle outline from (10,10) to
    // (149,109).
    QImage preview(160, 120, QImage::Format_RGB32);
    preview.fill(Qt::white);
    for (int x = 10; x < 150; ++x) {
        preview.setPixel(x, 10, 0);
        preview.setPixel(x, 109, 0);
    }
    for (int y = 10; y < 110; ++y) {
        preview.setPixel(10, y, 0);
        preview.setPixel(149, y, 0);
    }
    // The BMP is encoded into memory first, so its byte count can be written in the header line
    // that comes before it.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!preview.save(&buffer, "BMP"))
        return false;
    QFile file(path);
    // Truncate replaces any existing file. Failing to encode, to open or to write every byte
    // returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Any release other than "14" gets the AC1015 mark. The header has three CRLF-terminated lines
    // (mark, name in UTF-8, preview size), followed by the raw BMP bytes.
    QByteArray data = release == QLatin1String("14") ? QByteArrayLiteral("AC1014") : QByteArrayLiteral("AC1015");
    data += "\r\nVANDREL-CADHOST " + name.toUtf8() + "\r\nPREVIEW BMP " + QByteArray::number(bmp.size()) + "\r\n";
    data += bmp;
    return file.write(data) == data.size();
}

}  // namespace cadhost
