#pragma once
// The named-globals registry: one process-wide, ordered table of name/value
// pairs through which the program hands its shared objects (INI object, status
// bar, counter table, fonts, brushes, ...) to both libraries. Objects whose own
// class is exactly Font, Brush, DrawObject or HelpDisplay belong to the
// registry and are destroyed when their entry is killed or the table released;
// every other value is only referenced. All calls come from the GUI thread.

#include "platform/core/value.h"

#include <vector>

namespace vexaclas {

using platform::Symbol;
using platform::Value;

enum class GlobalAction { Get, Set, Add, Kill, Axit };

// The value stored under name, or nil.
Value GetGlobal(Symbol name);
// Stores value; returns the previous value (the new one for a new name).
Value SetGlobal(Symbol name, const Value &value);
// Same as SetGlobal.
Value AddGlobal(Symbol name, const Value &value);
// Destroys a releasable value, removes the entry and returns its value.
Value KillGlobal(Symbol name);
// Destroys every releasable value and empties the table; gives nil.
Value AxitGlobal();

// True when the object's own class is one of the given classes (no inheritance).
bool IsInstanceInList(const Value &object, const std::vector<Symbol> &classes);
bool IsInstanceInList(const Value &object, const Value &classList);

// The worker behind the five functions above.
Value FUNGLOBAL(Symbol name, const Value &value, GlobalAction action);

// Number of entries, in the order stored (for diagnostics and tests).
std::vector<Symbol> GlobalNames();

}  // namespace vexaclas
