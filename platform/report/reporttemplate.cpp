#include "reporttemplate.h"

#include "platform/core/xbstring.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

std::optional<int> alignmentOf(const QString &word)
{
    const QString w = word.trimmed().toLower();
    if (w.isEmpty())
        return 0;
    if (w == u"left")
        return int(Qt::AlignLeft);
    if (w == u"right")
        return int(Qt::AlignRight);
    if (w == u"center")
        return int(Qt::AlignHCenter);
    return std::nullopt;
}

std::optional<ReportColumn> parseColumn(const QString &value)
{
    const QStringList parts = value.split(u'|');
    if (parts.size() < 3 || parts.size() > 6)
        return std::nullopt;
    ReportColumn c;
    c.expression = parts[0].trimmed();
    c.caption = parts[1].trimmed();
    bool ok = false;
    c.width = parts[2].trimmed().toInt(&ok);
    if (c.expression.isEmpty() || !ok || c.width < 1 || c.width > 500)
        return std::nullopt;
    if (parts.size() > 3) {
        const std::optional<int> a = alignmentOf(parts[3]);
        if (!a)
            return std::nullopt;
        c.alignment = *a;
    }
    if (parts.size() > 4 && !parts[4].trimmed().isEmpty()) {
        const int d = parts[4].trimmed().toInt(&ok);
        if (!ok || d < 0 || d > 15)
            return std::nullopt;
        c.decimals = d;
    }
    if (parts.size() > 5) {
        const QString s = parts[5].trimmed().toLower();
        if (s != u"sum" && !s.isEmpty())
            return std::nullopt;
        c.sum = s == u"sum";
    }
    return c;
}

// Rows are compared as the table engine orders keys: numbers by value,
// dates by day, everything else by its text in code page byte order.
int compareValues(const Value &a, const Value &b)
{
    if (a.isNumeric() && b.isNumeric())
        return a.toNumber() < b.toNumber() ? -1 : a.toNumber() > b.toNumber() ? 1 : 0;
    if (a.isDate() && b.isDate()) {
        const QDate x = a.toDate().date, y = b.toDate().date;
        return x < y ? -1 : y < x ? 1 : 0;
    }
    if (a.isLogic() && b.isLogic())
        return int(a.toLogic()) - int(b.toLogic());
    return CompareCp1252(a.toString(), b.toString());
}

QString valueText(const Value &v, int decimals)
{
    if (v.isNumeric())
        return Str(v.toNumber(), 40, decimals).trimmed();
    if (v.isDate()) {
        const QDate d = v.toDate().date;
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    if (v.isLogic())
        return v.toLogic() ? QStringLiteral("J") : QStringLiteral("N");
    return RTrim(v.toString());
}

}  // namespace

std::optional<ReportTemplate> readReportTemplate(const QString &path, QString *error)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("Die Berichtsvorlage %1 kann nicht gelesen werden.").arg(path));
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file.readAll());
    if (utf8.hasError() || file.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("Die Berichtsvorlage %1 kann nicht gelesen werden.").arg(path));
        return std::nullopt;
    }
    ReportTemplate tpl;
    int number = 0;
    for (QString line : text.split(u'\n')) {
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq > 0 ? line.left(eq).trimmed().toLower() : QString();
        const QString value = eq > 0 ? line.mid(eq + 1).trimmed() : QString();
        bool ok = true;
        if (key == u"title")
            tpl.title = value;
        else if (key == u"data")
            tpl.alias = value;
        else if (key == u"order")
            tpl.order = value;
        else if (key == u"group")
            tpl.group = value;
        else if (key == u"group-caption")
            tpl.groupCaption = value;
        else if (key == u"page-numbers")
            tpl.pageNumbers = value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        else if (key == u"column") {
            const std::optional<ReportColumn> c = parseColumn(value);
            ok = c.has_value();
            if (c)
                tpl.columns << *c;
        } else
            ok = false;
        if (!ok) {
            fail(error, QStringLiteral("Die Berichtsvorlage %1 ist in Zeile %2 fehlerhaft.").arg(path).arg(number));
            return std::nullopt;
        }
    }
    if (tpl.columns.isEmpty()) {
        fail(error, QStringLiteral("Die Berichtsvorlage %1 nennt keine Spalte.").arg(path));
        return std::nullopt;
    }
    return tpl;
}

std::optional<ReportDocument> ReportDocument::make(const ReportTemplate &tpl, platform::xbase::Table &table,
                                                   QString *error)
{
    // "alias->FIELD" names a field of the report's own table.
    const QRegularExpression aliasPrefix(
        tpl.alias.isEmpty() ? QStringLiteral("(?!)")
                            : QStringLiteral("\\b%1\\s*->").arg(QRegularExpression::escape(tpl.alias)),
        QRegularExpression::CaseInsensitiveOption);
    auto compile = [&](const QString &text) -> xbase::ExpressionRef {
        QString plain = text;
        plain.replace(aliasPrefix, QString());
        xbase::ExprError e;
        xbase::ExpressionRef expr = xbase::Expression::compile(plain, &table, &e);
        if (!expr && error)
            *error = QStringLiteral("Der Ausdruck %1 der Berichtsvorlage ist fehlerhaft: %2").arg(text, e.message);
        return expr;
    };

    ReportDocument doc;
    doc.tpl_ = tpl;
    std::vector<xbase::ExpressionRef> columns;
    std::vector<int> decimals;
    for (const ReportColumn &c : tpl.columns) {
        xbase::ExpressionRef expr = compile(c.expression);
        if (!expr)
            return std::nullopt;
        const bool numeric = expr->type() == xbase::Expression::Type::Numeric;
        doc.numeric_ << numeric;
        decimals.push_back(c.decimals.value_or(numeric ? expr->decimals() : 0));
        columns.push_back(std::move(expr));
    }
    xbase::ExpressionRef order, group, caption;
    if (!tpl.order.isEmpty() && !(order = compile(tpl.order)))
        return std::nullopt;
    if (!tpl.group.isEmpty() && !(group = compile(tpl.group)))
        return std::nullopt;
    if (!tpl.groupCaption.isEmpty() && !(caption = compile(tpl.groupCaption)))
        return std::nullopt;

    struct Row {
        Value order, group, caption;
        std::vector<Value> cells;
    };
    std::vector<Row> rows;
    const std::int64_t current = table.RecNo();
    for (table.GoTop(); !table.EoF(); table.Skip(1)) {
        Row r;
        if (order)
            r.order = order->evaluate(table);
        if (group)
            r.group = group->evaluate(table);
        if (caption)
            r.caption = caption->evaluate(table);
        r.cells.reserve(columns.size());
        for (const xbase::ExpressionRef &c : columns)
            r.cells.push_back(c->evaluate(table));
        rows.push_back(std::move(r));
    }
    table.GoTo(current);
    if (order)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return compareValues(a.order, b.order) < 0; });

    const int n = int(columns.size());
    std::vector<long double> sums(std::size_t(n), 0);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        Line line;
        for (int c = 0; c < n; ++c) {
            line.cells << valueText(r.cells[std::size_t(c)], decimals[std::size_t(c)]);
            if (tpl.columns[c].sum && r.cells[std::size_t(c)].isNumeric())
                sums[std::size_t(c)] += r.cells[std::size_t(c)].toNumber();
        }
        doc.lines_ << line;
        if (!group || (i + 1 < rows.size() && compareValues(r.group, rows[i + 1].group) == 0))
            continue;
        Line sum;
        sum.kind = Line::Sum;
        sum.label = caption ? valueText(rows[runStart].caption, 0) : QStringLiteral("Summe");
        for (int c = 0; c < n; ++c)
            sum.cells << (tpl.columns[c].sum ? valueText(Value(double(sums[std::size_t(c)])), decimals[std::size_t(c)])
                                             : QString());
        doc.lines_ << sum;
        std::fill(sums.begin(), sums.end(), 0);
        runStart = i + 1;
    }
    return doc;
}

void ReportDocument::paint(QPrinter &printer, const std::function<void(int, int)> &progress) const
{
    QPainter painter(&printer);
    const double pageWidth = printer.width();
    const double pageHeight = printer.height();

    // The columns fit the page: a smaller font when they are too wide.
    int characters = 0;
    for (const ReportColumn &c : tpl_.columns)
        characters += c.width + 1;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(9);
    for (double size = 9; size >= 4; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font, &printer).averageCharWidth() * characters <= pageWidth)
            break;
    }
    QFont bold = font;
    bold.setBold(true);
    QFont heading = bold;
    heading.setPointSizeF(font.pointSizeF() * 1.5);
    const QFontMetricsF fm(font, &printer);
    const double charWidth = fm.averageCharWidth();
    const double lineHeight = fm.lineSpacing();
    const double headingHeight = QFontMetricsF(heading, &printer).lineSpacing();

    // A column is as wide as the template says, at least as wide as its caption.
    const QFontMetricsF boldMetrics(bold, &printer);
    QList<double> left, width;
    double x = 0;
    for (const ReportColumn &c : tpl_.columns) {
        left << x;
        width << std::max(c.width * charWidth, boldMetrics.horizontalAdvance(c.caption));
        x += width.last() + charWidth;
    }
    // The subject line, if any, stands between the title and the column heads.
    const double subjectHeight = subject_.isEmpty() ? 0 : lineHeight * 1.5;
    const double top = headingHeight + subjectHeight + lineHeight * 2.5;
    const double foot = tpl_.pageNumbers ? lineHeight * 2 : 0;
    const int perPage = std::max(1, int((pageHeight - top - foot) / lineHeight));
    const int pages = std::max<int>(1, int((lines_.size() + perPage - 1) / perPage));

    auto alignOf = [&](int c) {
        const int a = tpl_.columns[c].alignment;
        return Qt::Alignment::fromInt(a ? a : numericColumn(c) ? int(Qt::AlignRight) : int(Qt::AlignLeft)) | Qt::AlignVCenter;
    };
    auto cell = [&](int c, double y, const QString &text, double spanTo = -1) {
        // Leading tabs indent the text by four characters each.
        qsizetype tabs = 0;
        while (tabs < text.size() && text[tabs] == u'\t')
            ++tabs;
        const double full = spanTo > 0 ? spanTo - left[c] : width[c];
        const double indent = std::min(double(tabs) * 4 * charWidth, full);
        const double w = full - indent;
        const QRectF box(left[c] + indent, y, w, lineHeight);
        const QFontMetricsF metrics(painter.font(), &printer);
        painter.drawText(box, alignOf(c), metrics.elidedText(text.mid(tabs), Qt::ElideRight, w + 1));
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        painter.setFont(heading);
        painter.drawText(QRectF(0, 0, pageWidth, headingHeight), Qt::AlignLeft | Qt::AlignVCenter, tpl_.title);
        if (!subject_.isEmpty()) {
            painter.setFont(font);
            painter.drawText(QRectF(0, headingHeight, pageWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             fm.elidedText(subject_, Qt::ElideMiddle, pageWidth));
        }
        painter.setFont(bold);
        const double headerY = headingHeight + subjectHeight + lineHeight * 0.5;
        for (int c = 0; c < tpl_.columns.size(); ++c)
            cell(c, headerY, tpl_.columns[c].caption);
        painter.drawLine(QPointF(0, headerY + lineHeight * 1.2), QPointF(x - charWidth, headerY + lineHeight * 1.2));

        double y = top;
        const qsizetype end = std::min<qsizetype>(lines_.size(), qsizetype(page + 1) * perPage);
        for (qsizetype i = qsizetype(page) * perPage; i < end; ++i, y += lineHeight) {
            const Line &line = lines_[i];
            if (line.kind == Line::Detail) {
                painter.setFont(font);
                for (int c = 0; c < line.cells.size(); ++c)
                    cell(c, y, line.cells[c]);
                continue;
            }
            painter.setFont(bold);
            // The label runs up to the first column that carries a sum.
            int firstSum = 0;
            while (firstSum < line.cells.size() && line.cells[firstSum].isEmpty())
                ++firstSum;
            if (firstSum > 0)
                painter.drawText(QRectF(0, y, left[firstSum] - charWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                 line.label);
            for (int c = firstSum; c < line.cells.size(); ++c) {
                if (line.cells[c].isEmpty())
                    continue;
                painter.drawLine(QPointF(left[c], y), QPointF(left[c] + width[c], y));
                cell(c, y, line.cells[c]);
            }
        }
        if (tpl_.pageNumbers) {
            painter.setFont(font);
            painter.drawText(QRectF(0, pageHeight - lineHeight, pageWidth, lineHeight), Qt::AlignHCenter,
                             QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages));
        }
        if (progress)
            progress(page + 1, pages);
    }
}

}  // namespace platform::report
