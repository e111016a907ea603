#pragma once
// The operating system's name and version, read once in Init. On Linux the
// fields come from uname(): Name the system name, Version "major.minor" of the
// kernel release, Build its third number and Zusatz the rest of the release.

#include <QString>

struct utsname;

namespace vexaclas {

class WinInfo {
public:
    void Init();
    // Fills from a uname() result; nullptr is a failed query.
    void InitFrom(const struct utsname *u);

    const QString &Name() const { return name_; }
    const QString &Version() const { return version_; }
    const QString &Build() const { return build_; }
    const QString &Zusatz() const { return zusatz_; }

private:
    QString name_, version_, build_, zusatz_;
};

}  // namespace vexaclas
