/*
 * Small helpers for the program: folding umlauts into project keys, looking up menu ids by name, a
 * logical work folder held in a function-local static, a difference of two arrays, and a control's
 * enabled state. The stored folder stays empty until RESTOREWORKPATH or a successful CHANGEPATH
 * sets it. While it is empty, workFolder returns the program directory. folderOf resolves relative
 * paths against whatever workFolder returns at that moment.
 */
#include "vandrel/base/utilities.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "vandrel/base/programglobals.h"
#include "vexaclas/menufunctions.h"

#include <QDir>
#include <QWidget>

namespace vandrel {

using platform::Value;

QString projectKey(const QString &name)
{
    // Folding comes before upper-casing: "Müller Bau" becomes "Mueller Bau", then "Mueller_Bau",
    // then "MUELLER_BAU".
    return platform::upperCp1252(STRNOUMLAUT(name).replace(u' ', u'_'));
}

QString STRNOUMLAUT(const QString &text)
{
    QString s = text;
    s.replace(u'ä', QLatin1String("ae"));
    s.replace(u'ö', QLatin1String("oe"));
    s.replace(u'ü', QLatin1String("ue"));
    s.replace(u'Ä', QLatin1String("Ae"));
    s.replace(u'Ö', QLatin1String("Oe"));
    s.replace(u'Ü', QLatin1String("Ue"));
    s.replace(u'ß', QLatin1String("ss"));
    return s;
}

int MENUGETID(const platform::gui::Menu &menu, const QString &name)
{
    return vexaclas::MenuGetID(menu, platform::Symbol(name));
}

namespace {

QString &storedWorkFolder()
{
    static QString folder;
    return folder;
}

// The folder a path names, relative paths taken below the work folder.
QString folderOf(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Relative paths are appended to the work folder as they are, relying on its trailing "/". For
    // example, with work folder "/data/" the path " proj " is trimmed to "proj" and becomes
    // "/data/proj", which is then resolved, cleaned and put into folder form.
    const QString full = QDir::isAbsolutePath(trimmed) ? trimmed : workFolder() + trimmed;
    return platform::folderValue(QDir::cleanPath(platform::resolvePath(full)));
}

}  // namespace

QString workFolder()
{
    // An empty stored folder means none has been set yet, so the program directory is returned.
    if (storedWorkFolder().isEmpty())
        return programDirectory();
    return storedWorkFolder();
}

bool RESTOREWORKPATH()
{
    storedWorkFolder() = programDirectory();
    // The stored folder is set even when the directory does not exist; only the result reports
    // that.
    return platform::dirExists(workFolder());
}

bool ISDIR(const QString &path)
{
    const QString folder = folderOf(path);
    return !folder.isEmpty() && platform::dirExists(folder);
}

bool CHANGEPATH(const QString &path)
{
    const QString folder = folderOf(path);
    // A failed change returns before the assignment, so the stored folder is untouched.
    if (folder.isEmpty() || !platform::dirExists(folder))
        return false;
    storedWorkFolder() = folder;
    return true;
}

namespace {

bool sameElement(const Value &inB, const Value &ofA)
{
    // Two strings use the inexact comparison with b's element first. Any other pair, including a
    // string against a non-string, uses Value equality.
    if (inB.isString() && ofA.isString())
        return platform::EqualNonExact(inB.toString(), ofA.toString());
    return inB == ofA;
}

Value firstOf(const Value &array)
{
    const platform::ArrayRef items = array.toArray();
    // A non-array or an empty array yields an empty Value, so two arrays that both lack a first
    // element compare two empty Values.
    return items && !items->empty() ? items->front() : Value();
}

}  // namespace

Value ADIFF(const Value &a, const Value &b)
{
    platform::Array result;
    const platform::ArrayRef as = a.toArray();
    const platform::ArrayRef bs = b.toArray();
    // When a is not an array the result is an empty array. When b is not an array, every element
    // of a is kept.
    if (!as)
        return Value::array(std::move(result));
    for (const Value &element : *as) {
        bool present = false;
        if (bs) {
            for (const Value &other : *bs) {
                // An array element of a matches only arrays of b, compared by their first
                // elements. For example, a = {{"AB",1}} and b = {{"ABC",2}} gives {}, because
                // "ABC" begins with "AB".
                if (element.isArray())
                    present = other.isArray() && sameElement(firstOf(other), firstOf(element));
                else
                    present = sameElement(other, element);
                if (present)
                    break;
            }
        }
        if (!present)
            result.push_back(element);
    }
    return Value::array(std::move(result));
}

bool ISENABLED(const QWidget *control)
{
    return control && control->isEnabled();
}

void DEB(const Value &) {}

}  // namespace vandrel
