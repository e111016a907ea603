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
// What the opener writes on its standard output and error goes into the log
// (LOGGING), each line after the opener's name, once the opener has ended;
// with logging off it goes nowhere.
bool openWith(const QString &opener, const QUrl &url, const QString &caption);

// Logs what the openers that still run have written so far; the program
// calls it before it closes its log. What they write later goes nowhere.
void logOpenerOutput();

}  // namespace vandrel
