#pragma once
// Bus names and object paths of the program's DDE services and automation
// classes on the D-Bus session bus.
//
// DDE service names ignore case and may hold any character (project names with
// umlauts, blanks, leading digits). A service is served under one bus name:
//
//   "org.vandrel.dde.S" + escape(upper(service))
//
// upper() is the system's casing rule (upperCp1252: a-z and the accented
// cp1252 letters to capitals, ß stays). escape() keeps A-Z and 0-9 and writes
// every other UTF-16 unit as "_" and four upper-case hex digits ("_" itself
// becomes "_005F"), so distinct names never collide. The "S" keeps the element
// from starting with a digit. When the bus name would exceed the 255 characters
// that D-Bus allows, the element is "H" + the SHA-1 of the UTF-8 upper-cased
// name in hex. The service's object lives at "/org/vandrel/dde/" + the same
// element. An empty service name has no bus name.
//
// An automation class is served under "org.vandrel.automation.CLSID_" + the 32
// hex digits of its class id, its objects below "/org/vandrel/automation/CLSID_"
// + the same digits.

#include <QString>

namespace platform::bus {

inline constexpr char kDdeInterface[] = "org.vandrel.Dde";
inline constexpr char kAutomationInterface[] = "org.vandrel.Automation";

// A program that is starting queues for this name until its start is over
// (buscall.h: setStarting).
inline constexpr char kStartingBusName[] = "org.vandrel.Starting";

// The name element of a DDE service ("S..." or "H..."); empty for an empty name.
QString ddeServiceElement(const QString &service);
// Bus name and object path of a DDE service; empty for an empty name.
QString ddeBusName(const QString &service);
QString ddeObjectPath(const QString &service);

// D-Bus error names used by the program's services.
namespace errors {
inline constexpr char kAccessDenied[] = "org.vandrel.Error.AccessDenied";
// A box opened inside another peer's call waits for the user: try again later.
inline constexpr char kBusy[] = "org.vandrel.Error.Busy";
inline constexpr char kTopicNotFound[] = "org.vandrel.Dde.Error.TopicNotFound";
inline constexpr char kItemNotFound[] = "org.vandrel.Dde.Error.ItemNotFound";
inline constexpr char kNotProcessed[] = "org.vandrel.Dde.Error.NotProcessed";
inline constexpr char kDispatch[] = "org.vandrel.Automation.Error.Dispatch";
inline constexpr char kException[] = "org.vandrel.Automation.Error.Exception";
inline constexpr char kUnknownObject[] = "org.vandrel.Automation.Error.UnknownObject";
}  // namespace errors

}  // namespace platform::bus
