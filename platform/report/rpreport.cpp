#include "rpreport.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/window.h"
#include "platform/xbase/table.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QToolBar>

namespace platform::report {

namespace {

// The print preview dialog: the preview with the dialog's own print button
// and one more for a PDF file.
bool previewDialog(const PreviewRequest &request)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.title);
    QPrintPreviewDialog dialog(&printer, request.owner);
    dialog.setWindowTitle(request.caption);
    std::unique_ptr<QProgressDialog> progress;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        request.render(*target, [&](int page, int pages) {
            if (!progress) {
                progress = std::make_unique<QProgressDialog>(request.progress, QString(), 0, pages, &dialog);
                progress->setWindowTitle(request.caption);
                progress->setMinimumDuration(1000);
            }
            progress->setValue(page);
        });
        progress.reset();
    });
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QStringLiteral("PDF..."));
        pdf->setToolTip(QStringLiteral("Als PDF-Datei speichern"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (folder.isEmpty())
                folder = QDir::homePath();
            gui::FileSaveRequest save;
            save.owner = &dialog;
            save.caption = request.caption;
            save.folder = folder;
            save.suggested = pdfFileName(request.printFile);
            save.description = QStringLiteral("PDF");
            save.pattern = QStringLiteral("*.pdf");
            save.confirmOverwrite = true;
            const QString path = gui::fileDialogs().saveFile(save);
            if (path.isEmpty())
                return;
            if (!renderPdf(request, path))
                warningBox(request.caption, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path),
                           &dialog);
        });
    }
    gui::execModal(dialog);
    return true;
}

PreviewService &service()
{
    static PreviewService current;
    return current;
}

}  // namespace

void setPreviewService(PreviewService s)
{
    service() = std::move(s);
}

QString pdfFileName(const QString &printFile)
{
    const QString name = fileNamePart(printFile);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".pdf");
}

bool renderPdf(const PreviewRequest &request, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(request.title);
    printer.setCreator(QStringLiteral("Vandrel"));
    request.render(printer, {});
    return QFileInfo(path).size() > 0;
}

PreviewService pdfPreviewService(const QString &folder)
{
    return [folder](const PreviewRequest &request) {
        return renderPdf(request, joinPath(folder, pdfFileName(request.printFile)));
    };
}

RpReport::RpReport(QWidget *owner, const QString &templateFile, const QString &dataPath,
                   const QList<ReportAlias> &aliases)
    : owner_(owner)
{
    QString path = templateFile;
    if (!path.contains(u'/'))
        path = joinPath(xbase::programDirectory(), path);
    template_ = readReportTemplate(resolvePath(path), &error_);
    if (!template_)
        return;
    QString data = dataPath;
    for (const ReportAlias &a : aliases)
        if (!template_->alias.isEmpty() && a.alias.compare(template_->alias, Qt::CaseInsensitive) == 0)
            data = a.path;
    auto table = std::make_unique<xbase::Table>();
    if (data.isEmpty() || !table->Open(data, true, true)) {
        error_ = data.isEmpty() ? QStringLiteral("Der Bericht nennt keine Tabelle.") : table->lastError();
        return;
    }
    table_ = std::move(table);
}

RpReport::~RpReport()
{
    Close();
}

bool RpReport::PrintPreview(const QString &title, const QString &printFile, const QString &caption,
                            const QString &progress)
{
    if (!IsValid())
        return false;
    std::optional<ReportDocument> made = ReportDocument::make(*template_, *table_, &error_);
    if (!made)
        return false;
    made->setSubject(subject_);
    auto doc = std::make_shared<const ReportDocument>(std::move(*made));
    PreviewRequest request{title, printFile, caption, progress, owner_.data(),
                           [doc](QPrinter &printer, const std::function<void(int, int)> &step) {
                               doc->paint(printer, step);
                           }};
    return service() ? service()(request) : previewDialog(request);
}

void RpReport::Close()
{
    if (table_)
        table_->Close();
    table_.reset();
}

}  // namespace platform::report
