#pragma once
// RpReport: one table printed through a report template (README.md), shown
// in a print preview from which the user prints or saves a PDF.

#include "platform/report/reporttemplate.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform::report {

// An alias of the report's data: the template's "data" names one.
struct ReportAlias {
    QString alias;
    QString path;
};

// What PrintPreview hands to the preview service.
struct PreviewRequest {
    QString title;      // the document's name
    QString printFile;  // the print file's name; a PDF takes its base name
    QString caption;    // the preview window's caption
    QString progress;   // shown while the pages are made
    QWidget *owner = nullptr;
    std::function<void(QPrinter &, const std::function<void(int, int)> &)> render;
};
// Shows (or otherwise puts out) a rendered report; false when nothing came
// out (the user cancelled counts as shown).
using PreviewService = std::function<bool(const PreviewRequest &)>;
// Replaces the preview service; an empty one restores the print preview dialog.
void setPreviewService(PreviewService service);
// A service that writes every report as a PDF into folder, named after its
// print file; for tests and batch use.
PreviewService pdfPreviewService(const QString &folder);
// "Flächenbilanz.prn" gives "Flächenbilanz.pdf"; a name without extension
// gets ".pdf".
QString pdfFileName(const QString &printFile);
// Renders the request into a PDF file.
bool renderPdf(const PreviewRequest &request, const QString &path);

class RpReport {
public:
    // owner: the window the preview belongs to. templateFile: a path, or a
    // bare name taken from the program directory. dataPath: the table the
    // report lists when the template names no alias of aliases.
    RpReport(QWidget *owner, const QString &templateFile, const QString &dataPath = {},
             const QList<ReportAlias> &aliases = {});
    ~RpReport();
    RpReport(const RpReport &) = delete;
    RpReport &operator=(const RpReport &) = delete;

    // The template was read and its table opened.
    bool IsValid() const { return table_ != nullptr; }
    // Why the report is not valid (German); empty when it is.
    const QString &errorText() const { return error_; }

    // Reads the table and hands the report to the preview service; false
    // when the report is not valid or nothing came out.
    bool PrintPreview(const QString &title, const QString &printFile, const QString &caption,
                      const QString &progress);
    // Closes the table; the report is not valid afterwards.
    void Close();
    // A line under the template's title on every page that says what the
    // report shows (the drawing, the schema); none by default.
    void SetSubject(const QString &subject) { subject_ = subject; }

private:
    QPointer<QWidget> owner_;
    std::optional<ReportTemplate> template_;
    std::unique_ptr<platform::xbase::Table> table_;
    QString error_;
    QString subject_;
};

}  // namespace platform::report
