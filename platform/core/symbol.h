#pragma once
// Symbols: interned upper-case names. Two symbols are equal when they name the
// same interned entry, so comparison is a pointer compare.

#include <QString>
#include <functional>

namespace platform {

class Symbol {
public:
    Symbol() = default;                    // the empty symbol
    explicit Symbol(const QString &name);  // upper-cases (cp1252 rules) and interns
    explicit Symbol(const char *name) : Symbol(QString::fromUtf8(name)) {}

    const QString &name() const;
    bool isEmpty() const { return entry_ == nullptr; }

    friend bool operator==(Symbol a, Symbol b) { return a.entry_ == b.entry_; }
    friend bool operator!=(Symbol a, Symbol b) { return a.entry_ != b.entry_; }
    // Alphabetical order of the names, for sorted listings.
    friend bool operator<(Symbol a, Symbol b) { return a.name() < b.name(); }

    const void *id() const { return entry_; }

    // How many names are interned; they stay for the program's lifetime.
    static qsizetype internedCount();

private:
    const QString *entry_ = nullptr;
};

}  // namespace platform

template <>
struct std::hash<platform::Symbol> {
    size_t operator()(platform::Symbol s) const noexcept { return std::hash<const void *>()(s.id()); }
};
