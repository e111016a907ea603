#include "registry.h"

#include "regfile.h"

#include "platform/core/atomicfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <utility>
#include <map>
#include <mutex>

namespace platform::registry {

namespace {

struct RootInfo {
    HKEY root;
    const char *name;
    const char *file;
};

constexpr RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "hkcr.reg"},   {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "hkcu.reg"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "hklm.reg"}, {HKEY_USERS, "HKEY_USERS", "hku.reg"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "hkcc.reg"}, {HKEY_DYN_DATA, "HKEY_DYN_DATA", "hkdd.reg"},
};

const RootInfo *rootInfo(HKEY root)
{
    for (const RootInfo &r : kRoots)
        if (r.root == root)
            return &r;
    return nullptr;
}

constexpr int kMaxKeyName = 255;
constexpr int kMaxValueName = 16383;

// What a handle stands for: a root and a path of key names below it.
struct Target {
    HKEY root = 0;
    QStringList path;
    REGSAM access = KEY_ALL_ACCESS;
    bool predefined = true;  // a root itself: its keys cannot vanish under it
};

// Callers run on the GUI thread, but the message service may call back into
// the registry while a damaged file is reported, hence the recursive mutex.
std::recursive_mutex g_mutex;
std::map<HKEY, Target> g_handles;
HKEY g_nextHandle = 0x1000;

struct CacheEntry {
    QByteArray bytes;
    std::shared_ptr<const RegKey> tree;
};
std::map<QString, CacheEntry> g_cache;  // by file: the last contents read and their tree

LONG resolve(HKEY key, Target &t)
{
    if (rootInfo(key)) {
        t = Target{key, {}, KEY_ALL_ACCESS, true};
        return ERROR_SUCCESS;
    }
    const auto it = g_handles.find(key);
    if (it == g_handles.end())
        return ERROR_INVALID_HANDLE;
    t = it->second;
    return ERROR_SUCCESS;
}

LONG splitPath(const QString &subKey, QStringList &parts)
{
    parts.clear();
    if (subKey.isEmpty())
        return ERROR_SUCCESS;
    if (subKey.startsWith(QLatin1Char('\\')))
        return ERROR_BAD_PATHNAME;
    QString s = subKey;
    if (s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    parts = s.split(QLatin1Char('\\'));
    for (const QString &p : parts)
        if (p.isEmpty())
            return ERROR_BAD_PATHNAME;
    return ERROR_SUCCESS;
}

bool validName(const QString &name, qsizetype maxLength)
{
    return name.size() <= maxLength && firstNonCp1252(name) < 0 && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r')) && !name.contains(QChar(0));
}

RegKey *walk(RegKey *key, const QStringList &path)
{
    for (const QString &p : path) {
        if (!key)
            return nullptr;
        key = key->subKey(p);
    }
    return key;
}

// A key that the handle's own path no longer reaches was deleted under it.
LONG missingKey(const Target &base, const RegKey *root, qsizetype basePathLength)
{
    if (!base.predefined && !walk(const_cast<RegKey *>(root), base.path.mid(0, basePathLength)))
        return ERROR_KEY_DELETED;
    return ERROR_FILE_NOT_FOUND;
}

QString filePath(HKEY root)
{
    return joinPath(storeFolder(), QString::fromLatin1(rootInfo(root)->file));
}

LONG readFile(const QString &file, QByteArray &bytes)
{
    QFile f(file);
    if (!f.exists()) {
        bytes.clear();
        return ERROR_SUCCESS;
    }
    if (!f.open(QIODevice::ReadOnly))
        return ERROR_ACCESS_DENIED;
    bytes = f.readAll();
    return ERROR_SUCCESS;
}

// The report on a damaged file waits until the update lock is released: the
// message box runs an event loop, and a registry write from there would wait
// for a lock its own thread holds.
QString g_pendingReport;

void showPendingReport()
{
    if (g_pendingReport.isEmpty())
        return;
    const QString text = std::exchange(g_pendingReport, QString());
    warningBox(QStringLiteral("Registrierung"), text);
}

// Keeps the damaged file aside and writes what could be read in its place.
// Called under the update lock.
void keepAside(const QString &file, const QString &root, const ParsedRegFile &parsed)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = file + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    const bool kept = QFile::rename(file, aside);
    if (kept)
        writeFileAtomically(file, writeRegFile(*parsed.root, root));
    const QString what = QStringLiteral("Die Registrierungsdatei %1 ist beschädigt (Zeile %2: %3).\n")
                             .arg(file)
                             .arg(parsed.errorLine)
                             .arg(parsed.error);
    g_pendingReport =
        what + (kept ? QStringLiteral("Sie wurde als %1 aufbewahrt; die lesbaren Einträge wurden übernommen.").arg(aside)
                     : QStringLiteral("Sie kann nicht beiseitegelegt werden; es werden nur die lesbaren Einträge "
                                      "verwendet."));
}

// Reads the root's file under the update lock (held by the caller), keeping a
// damaged file aside.
LONG readLocked(HKEY root, std::unique_ptr<RegKey> &tree)
{
    const QString file = filePath(root);
    const QString name = QString::fromLatin1(rootInfo(root)->name);
    QByteArray bytes;
    if (const LONG rc = readFile(file, bytes))
        return rc;
    ParsedRegFile parsed = parseRegFile(bytes, name);
    if (parsed.damaged())
        keepAside(file, name, parsed);
    tree = std::move(parsed.root);
    return ERROR_SUCCESS;
}

// The current tree of a root, as another process may just have written it.
LONG readTree(HKEY root, std::shared_ptr<const RegKey> &out)
{
    const QString file = filePath(root);
    QByteArray bytes;
    if (const LONG rc = readFile(file, bytes))
        return rc;
    CacheEntry &cached = g_cache[file];
    if (cached.tree && cached.bytes == bytes) {
        out = cached.tree;
        return ERROR_SUCCESS;
    }
    ParsedRegFile parsed = parseRegFile(bytes, QString::fromLatin1(rootInfo(root)->name));
    if (parsed.damaged()) {
        std::unique_ptr<RegKey> tree;
        {
            FileUpdateLock lock(file);
            if (const LONG rc = readLocked(root, tree))
                return rc;
        }
        showPendingReport();
        // What is on disk now: the readable part, or the damaged file itself
        // when it could not be set aside (then it is reported only once).
        if (const LONG rc = readFile(file, bytes))
            return rc;
        cached = {bytes, std::shared_ptr<const RegKey>(std::move(tree))};
        out = cached.tree;
        return ERROR_SUCCESS;
    }
    cached = {bytes, std::shared_ptr<const RegKey>(std::move(parsed.root))};
    out = cached.tree;
    return ERROR_SUCCESS;
}

// Runs a change on the root's tree under the update lock and writes the file
// when the change reports success and that it changed something.
LONG updateLocked(HKEY root, const std::function<LONG(RegKey &, bool &)> &change)
{
    const QString file = filePath(root);
    if (!QDir().mkpath(storeFolder()))
        return ERROR_REGISTRY_IO_FAILED;
    FileUpdateLock lock(file);
    if (!lock.locked())
        return ERROR_REGISTRY_IO_FAILED;
    std::unique_ptr<RegKey> tree;
    if (const LONG rc = readLocked(root, tree))
        return rc;
    bool changed = false;
    const LONG rc = change(*tree, changed);
    if (rc != ERROR_SUCCESS || !changed)
        return rc;
    const QByteArray bytes = writeRegFile(*tree, QString::fromLatin1(rootInfo(root)->name));
    if (!writeFileAtomically(file, bytes).ok())
        return ERROR_REGISTRY_IO_FAILED;
    g_cache[file] = {bytes, std::shared_ptr<const RegKey>(std::move(tree))};
    return ERROR_SUCCESS;
}

// updateLocked, then the report of a damaged file once the lock is free.
LONG updateTree(HKEY root, const std::function<LONG(RegKey &, bool &)> &change)
{
    const LONG rc = updateLocked(root, change);
    showPendingReport();
    return rc;
}

// The key a handle and a sub-key name, read-only.
LONG findKey(HKEY key, const QString &subKey, REGSAM need, Target &t, std::shared_ptr<const RegKey> &tree,
             const RegKey *&found)
{
    if (const LONG rc = resolve(key, t))
        return rc;
    if ((t.access & need) != need)
        return ERROR_ACCESS_DENIED;
    QStringList parts;
    if (const LONG rc = splitPath(subKey, parts))
        return rc;
    if (const LONG rc = readTree(t.root, tree))
        return rc;
    const qsizetype baseLength = t.path.size();
    t.path += parts;
    found = walk(const_cast<RegKey *>(tree.get()), t.path);
    return found ? ERROR_SUCCESS : missingKey(t, tree.get(), baseLength);
}

HKEY newHandle(const Target &t)
{
    const HKEY h = g_nextHandle;
    g_nextHandle += 4;
    g_handles[h] = t;
    return h;
}

// Runs a change on the key of a handle (which must still exist).
LONG changeKey(HKEY key, REGSAM need, const std::function<LONG(RegKey &, bool &)> &change)
{
    Target t;
    if (const LONG rc = resolve(key, t))
        return rc;
    if ((t.access & need) != need)
        return ERROR_ACCESS_DENIED;
    return updateTree(t.root, [&](RegKey &root, bool &changed) -> LONG {
        RegKey *k = walk(&root, t.path);
        if (!k)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        return change(*k, changed);
    });
}

// Type and data of a value into the caller's buffer, Win32 style.
LONG giveData(const RegValue &v, DWORD *type, unsigned char *data, DWORD *cbData)
{
    if (type)
        *type = v.type;
    const DWORD size = DWORD(v.data.size());
    if (data && *cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, v.data.constData(), size);
    if (cbData)
        *cbData = size;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const QString &subKey, DWORD, REGSAM access, HKEY *result)
{
    std::lock_guard guard(g_mutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    Target t;
    std::shared_ptr<const RegKey> tree;
    const RegKey *found = nullptr;
    if (const LONG rc = findKey(key, subKey, 0, t, tree, found))
        return rc;
    t.access = access;
    t.predefined = false;
    *result = newHandle(t);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const QString &subKey, DWORD, const QString &, DWORD, REGSAM access, HKEY *result,
                    DWORD *disposition)
{
    std::lock_guard guard(g_mutex);
    Target t;
    if (const LONG rc = resolve(key, t))
        return rc;
    QStringList parts;
    if (const LONG rc = splitPath(subKey, parts))
        return rc;
    for (const QString &p : parts)
        if (!validName(p, kMaxKeyName))
            return ERROR_INVALID_PARAMETER;
    bool createdAny = false;
    const LONG rc = updateTree(t.root, [&](RegKey &root, bool &changed) -> LONG {
        RegKey *k = walk(&root, t.path);
        if (!k)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        for (const QString &p : parts) {
            bool created = false;
            if (!k->subKey(p) && !(t.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            k = &k->subKeyOrNew(p, &created);
            createdAny = createdAny || created;
        }
        changed = createdAny;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    if (result) {
        Target opened{t.root, t.path + parts, access, false};
        *result = newHandle(opened);
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard guard(g_mutex);
    if (rootInfo(key))
        return ERROR_SUCCESS;
    return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const QString &valueName, DWORD *type, unsigned char *data, DWORD *cbData)
{
    std::lock_guard guard(g_mutex);
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    Target t;
    std::shared_ptr<const RegKey> tree;
    const RegKey *k = nullptr;
    if (const LONG rc = findKey(key, {}, KEY_QUERY_VALUE, t, tree, k))
        return rc;
    const RegValue *v = k->value(valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return giveData(*v, type, data, cbData);
}

LONG RegSetValueEx(HKEY key, const QString &valueName, DWORD, DWORD type, const unsigned char *data, DWORD cbData)
{
    std::lock_guard guard(g_mutex);
    if (!validName(valueName, kMaxValueName) || (cbData && !data))
        return ERROR_INVALID_PARAMETER;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(cbData));
    return changeKey(key, KEY_SET_VALUE, [&](RegKey &k, bool &changed) {
        changed = k.setValue(valueName, type, bytes);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const QString &valueName)
{
    std::lock_guard guard(g_mutex);
    return changeKey(key, KEY_SET_VALUE, [&](RegKey &k, bool &changed) {
        changed = k.removeValue(valueName);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKey(HKEY key, const QString &subKey)
{
    std::lock_guard guard(g_mutex);
    Target t;
    if (const LONG rc = resolve(key, t))
        return rc;
    QStringList parts;
    if (const LONG rc = splitPath(subKey, parts))
        return rc;
    const QStringList path = t.path + parts;
    if (path.isEmpty())
        return ERROR_ACCESS_DENIED;  // a root cannot be deleted
    return updateTree(t.root, [&](RegKey &root, bool &changed) -> LONG {
        if (!t.predefined && !walk(&root, t.path))
            return ERROR_KEY_DELETED;
        RegKey *parent = walk(&root, path.mid(0, path.size() - 1));
        RegKey *victim = parent ? parent->subKey(path.last()) : nullptr;
        if (!victim)
            return ERROR_FILE_NOT_FOUND;
        if (!victim->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->removeSubKey(path.last());
        changed = true;
        return ERROR_SUCCESS;
    });
}

namespace {
LONG giveName(const QString &found, QString *name, DWORD *cchName)
{
    if (cchName) {
        if (DWORD(found.size()) + 1 > *cchName)
            return ERROR_MORE_DATA;
        *cchName = DWORD(found.size());
    }
    if (name)
        *name = found;
    return ERROR_SUCCESS;
}
}  // namespace

LONG RegEnumKeyEx(HKEY key, DWORD index, QString *name, DWORD *cchName)
{
    std::lock_guard guard(g_mutex);
    Target t;
    std::shared_ptr<const RegKey> tree;
    const RegKey *k = nullptr;
    if (const LONG rc = findKey(key, {}, KEY_ENUMERATE_SUB_KEYS, t, tree, k))
        return rc;
    if (index >= k->subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = k->subKeys.begin();
    std::advance(it, index);
    return giveName(it->second->name, name, cchName);
}

LONG RegEnumValue(HKEY key, DWORD index, QString *name, DWORD *cchName, DWORD *type, unsigned char *data,
                  DWORD *cbData)
{
    std::lock_guard guard(g_mutex);
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    Target t;
    std::shared_ptr<const RegKey> tree;
    const RegKey *k = nullptr;
    if (const LONG rc = findKey(key, {}, KEY_QUERY_VALUE, t, tree, k))
        return rc;
    if (index >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue &v = k->values[index];
    if (const LONG rc = giveName(v.name, name, cchName))
        return rc;
    return giveData(v, type, data, cbData);
}

LONG RegQueryInfoKey(HKEY key, DWORD *subKeys, DWORD *values)
{
    std::lock_guard guard(g_mutex);
    Target t;
    std::shared_ptr<const RegKey> tree;
    const RegKey *k = nullptr;
    if (const LONG rc = findKey(key, {}, KEY_QUERY_VALUE, t, tree, k))
        return rc;
    if (subKeys)
        *subKeys = DWORD(k->subKeys.size());
    if (values)
        *values = DWORD(k->values.size());
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    std::lock_guard guard(g_mutex);
    Target t;
    return resolve(key, t);
}

std::optional<QByteArray> stringData(const QString &text)
{
    std::optional<QByteArray> bytes = toCp1252(text);
    if (bytes)
        bytes->append('\0');
    return bytes;
}

QString dataString(const unsigned char *data, DWORD size)
{
    const char *p = reinterpret_cast<const char *>(data);
    DWORD n = 0;
    while (n < size && p[n] != '\0')
        ++n;
    return fromCp1252(p, qsizetype(n));
}

QByteArray dwordData(DWORD value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

QString storeFolder()
{
    const QString own = qEnvironmentVariable("VANDREL_REGISTRY");
    if (!own.isEmpty())
        return own;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vandrel/registry");
}

QString rootFile(HKEY root)
{
    return rootInfo(root) ? filePath(root) : QString();
}

QString rootName(HKEY root)
{
    const RootInfo *r = rootInfo(root);
    return r ? QString::fromLatin1(r->name) : QString();
}

}  // namespace platform::registry
