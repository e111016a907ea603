#pragma once
// Files handed to the desktop's opener, and what the user is told when no
// program opens them: an opener says nothing itself when it finds no
// program for a file, it only ends with a failure status.

#include <QString>
#include <QUrl>
#include <chrono>

namespace vandrel {

// How long after its start an opener's failure still means that no program
// opened the file. An opener returns once it has handed the file over; one
// that runs longer runs the program itself (xdg-open without a desktop
// environment), whose exit status says nothing about the opening.
inline constexpr std::chrono::seconds kOpenerWatch{60};

// Starts opener with the file (its local path; another URL as it is) and
// watches it without waiting for it. When it cannot be started, or ends with
// a failure status within kOpenerWatch on the program clock, a warning box
// with the caption names the full path and says that no program opened it;
// when the opener ends later, the box comes from the event loop. false when
// the opener could not be started. The opener runs on past the program's end.
bool openWith(const QString &opener, const QUrl &url, const QString &caption);

}  // namespace vandrel
