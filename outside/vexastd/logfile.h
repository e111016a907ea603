#pragma once
// The program log: a Windows-1252 text file to which lines are appended, each
// after a time stamp "dd.mm.yyyy hh:mm:ss ". An existing log is continued.
// The file stays open between lines; each line is on disk when the call
// returns.

#include "platform/core/object.h"

#include <QFile>
#include <QString>

namespace outside::vexastd {

class LogFile : public platform::Object {
public:
    // Opens (creating when missing) the named file; a bare name is taken in
    // the current directory.
    explicit LogFile(const QString &fileName);
    platform::Symbol className() const override { return platform::Symbol("LogFile"); }

    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const { return file_.fileName(); }
    // Writes one line; false when the log is closed, the text holds a
    // character outside cp1252, or the write failed.
    bool WriteDateTime(const QString &text);
    void Close();

protected:
    void onDestroy() override { Close(); }

private:
    QFile file_;
};

}  // namespace outside::vexastd
