/*
 * Reads hatch pattern files, finds a named pattern and renders a preview bitmap of it over a fixed
 * sample figure: a rectangle holding a circle with a triangle inside. createPreview drives the
 * steps: it splits the pattern value into name and style, parses scale and angle, searches .PAT
 * files in findPatternInFolders, lets countWork reject patterns too dense to draw, and only then
 * calls renderPreview. Each line family becomes Lines in drawing units, is clipped to the
 * rectangle line by line, and repeats its dash sequence along each line. A pixel mask chosen by
 * the style limits the hatching, and the outlines are drawn over it unmasked.
 */
#include "vandrel/representation/hatchpattern.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vandrel::hatch {

namespace {

constexpr double kPi = std::numbers::pi;

// The sample figure in drawing units.
constexpr double kWidth = 20, kHeight = 10;
// The triangle's corners all lie within this circle, so the styles can hatch around it or back
// into it.
constexpr double kCircleX = 10, kCircleY = 5, kRadius = 4;
constexpr std::array<std::array<double, 2>, 3> kTriangle{{{8, 3}, {12, 3}, {10, 7}}};

// Case is ignored by upper-casing in code page 1252.
bool sameName(const QString &a, const QString &b)
{
    return platform::upperCp1252(a) == platform::upperCp1252(b);
}

// A decimal number as the files write it: sign, digits, an optional
// fraction; nothing else (no exponent, no "inf").
std::optional<double> decimal(QStringView text)
{
    // Accepts "12", "-3.5", "7." and ".25"; rejects "1e3", a lone "." and blanks, since a digit is
    // needed on one side of the point.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed().toString();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A value too large for a double is refused as well.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A family line holds at least five numbers: angle, origin x and y, offsets dx and dy; any further
// numbers are dash lengths. "45,0,0,0,3.175" is a continuous family, while "0,0,0,0,5,3,-2" adds a
// dash of 3 and a gap of 2. A single unreadable field rejects the whole line.
std::optional<Family> parseFamily(QStringView line)
{
    const QList<QStringView> parts = line.split(u',');
    if (parts.size() < 5)
        return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(size_t(parts.size()));
    for (QStringView p : parts) {
        const std::optional<double> v = decimal(p);
        if (!v)
            return std::nullopt;
        numbers.push_back(*v);
    }
    Family f;
    f.angle = numbers[0];
    f.x0 = numbers[1];
    f.y0 = numbers[2];
    f.dx = numbers[3];
    f.dy = numbers[4];
    f.dashes.assign(numbers.begin() + 5, numbers.end());
    return f;
}

struct Vec {
    double x = 0, y = 0;
};

// One family in drawing units: the lines n = nFirst .. nLast run along u
// through origin + n * step.
struct Lines {
    // u runs along each line and v across it, both unit vectors; step moves from one line to the
    // next.
    Vec u, v, origin, step;
    double spacing = 0;  // step along v
    // nLast below nFirst means no line, which is also the default.
    double nFirst = 0, nLast = -1;
    double period = 0;   // of the scaled dashes; 0 for continuous lines
    std::vector<double> dashes;  // scaled
    // The number of non-negative entries, meaning the dashes and dots drawn in each repeat.
    double drawnPerPeriod = 0;
};

// The family's own angle is added to the requested angle for the line direction, while the origin
// is rotated by the requested angle alone and then scaled. Example: angle 0, family angle 45, dx
// 0, dy 3, scale 1 gives u = (0.707, 0.707) and step = 3v, so the lines lie 3 units apart.
Lines familyLines(const Family &f, double scale, double angleDegrees)
{
    Lines l;
    const double a = angleDegrees * kPi / 180;
    const double t = (angleDegrees + f.angle) * kPi / 180;
    l.u = {std::cos(t), std::sin(t)};
    l.v = {-std::sin(t), std::cos(t)};
    l.origin = {scale * (std::cos(a) * f.x0 - std::sin(a) * f.y0), scale * (std::sin(a) * f.x0 + std::cos(a) * f.y0)};
    l.step = {scale * (f.dx * l.u.x + f.dy * l.v.x), scale * (f.dx * l.u.y + f.dy * l.v.y)};
    l.spacing = scale * f.dy;
    for (double d : f.dashes) {
        l.dashes.push_back(d * scale);
        // Gaps take room too, so period sums absolute lengths.
        l.period += std::abs(d * scale);
        // A zero entry is a dot and counts as drawn.
        l.drawnPerPeriod += d >= 0;
    }
    // The early return keeps nFirst 0 and nLast -1, so nothing is drawn; countWork reports this
    // case as too dense.
    if (l.spacing == 0 || !std::isfinite(l.spacing))
        return l;
    // The lines that cross the rectangle: their distance along v lies
    // between the corners'.
    double lo = INFINITY, hi = -INFINITY;
    for (const Vec c : {Vec{0, 0}, Vec{kWidth, 0}, Vec{kWidth, kHeight}, Vec{0, kHeight}}) {
        // w is the corner's distance across the lines; divided by spacing it gives the line index
        // there. Example: spacing 3 and distances 0 to 11 give n = 0 to 3. Taking min and max
        // keeps this right for a negative spacing.
        const double w = (c.x - l.origin.x) * l.v.x + (c.y - l.origin.y) * l.v.y;
        lo = std::min(lo, w / l.spacing);
        hi = std::max(hi, w / l.spacing);
    }
    l.nFirst = std::ceil(lo);
    l.nLast = std::floor(hi);
    return l;
}

double lineCount(const Lines &l)
{
    return l.nLast >= l.nFirst ? l.nLast - l.nFirst + 1 : 0;
}

// The part of line n inside the rectangle as a range of its parameter along
// u; false when it misses.
bool clipLine(const Lines &l, double n, Vec *base, double *from, double *to)
{
    const Vec p{l.origin.x + n * l.step.x, l.origin.y + n * l.step.y};
    double t0 = -INFINITY, t1 = INFINITY;
    const auto clip = [&](double start, double direction, double low, double high) {
        // A line parallel to a slab passes only if its start already lies within that slab, with a
        // small tolerance for rounding.
        if (std::abs(direction) < 1e-12)
            return start >= low - 1e-9 && start <= high + 1e-9;
        double a = (low - start) / direction, b = (high - start) / direction;
        // The swap keeps a as the entry and b as the exit, whatever the sign of the direction.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return true;
    };
    // Far-off values may overflow; such a line is not drawn.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !clip(p.x, l.u.x, 0, kWidth) || !clip(p.y, l.u.y, 0, kHeight) ||
        !(t0 <= t1) || !std::isfinite(t0) || !std::isfinite(t1))
        return false;
    *base = p;
    *from = t0;
    *to = t1;
    return true;
}

// The pattern repeats k with k * period in [from - period, to].
void repeats(const Lines &l, double from, double to, double *kFirst, double *kLast)
{
    *kFirst = std::floor(from / l.period);
    *kLast = std::floor(to / l.period);
}

// Line n (or repeat k) number i of a range: counted in integers, since far
// from the origin adding 1 to a double may not change it.
template <class F>
void forEachIn(double first, double last, F &&f)
{
    // Example: first 2 and last 5 give count 4 and calls with 2, 3, 4 and 5; last below first
    // gives no calls.
    const long count = last >= first ? long(last - first) + 1 : 0;
    for (long i = 0; i < count; ++i)
        f(first + double(i));
}

// Draws into a bitmap of fixed size at 10 pixels per drawing unit, with a 10-pixel margin and y
// pointing up. Clipped plots keep to the mask set by setMask; outlines pass clipped false.
class Canvas {
public:
    Canvas() : image_(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32) { image_.fill(Qt::black); }

    // Example: x 0 maps to pixel 10 and x 20 to 210; y 0 maps to row 110 and y 10 to row 10.
    static double px(double x) { return 10 + 10 * x; }
    static double py(double y) { return 110 - 10 * y; }

    void setMask(std::vector<bool> mask) { mask_ = std::move(mask); }

    void plot(long x, long y, bool clipped)
    {
        if (x < 0 || y < 0 || x >= kPreviewWidth || y >= kPreviewHeight)
            return;
        // Clipped plots need a mask of kPreviewWidth * kPreviewHeight entries set beforehand.
        if (clipped && !mask_[size_t(y * kPreviewWidth + x)])
            return;
        reinterpret_cast<QRgb *>(image_.scanLine(int(y)))[x] = 0xFFFFFFFFu;
    }
    // A segment between two drawing points, pixel by pixel. Segments are
    // clipped to the figure before; one that lies off the bitmap anyway came
    // from values too far off to compute and is left out.
    void segment(Vec a, Vec b, bool clipped)
    {
        const double x0 = px(a.x), y0 = py(a.y), x1 = px(b.x), y1 = py(b.y);
        const auto onBitmap = [](double x, double y) {
            return x >= -1 && x <= kPreviewWidth && y >= -1 && y <= kPreviewHeight;
        };
        if (!onBitmap(x0, y0) || !onBitmap(x1, y1))
            return;
        // One point per pixel along the longer axis: a segment 40 pixels wide and 10 high is drawn
        // with 41 points.
        const long steps = long(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0))));
        // A segment shorter than a pixel, such as the dot of a zero dash, plots one point.
        if (steps <= 0) {
            plot(std::lround(x0), std::lround(y0), clipped);
            return;
        }
        for (long i = 0; i <= steps; ++i) {
            const double f = double(i) / double(steps);
            plot(std::lround(x0 + (x1 - x0) * f), std::lround(y0 + (y1 - y0) * f), clipped);
        }
    }
    // The circle's pixels by the midpoint rule.
    void circle(double cx, double cy, long r)
    {
        const long x0 = std::lround(px(cx)), y0 = std::lround(py(cy));
        // err holds the midpoint test. Each pass plots the eight symmetric points of one step, so
        // the loop covers only one octant.
        long x = r, y = 0, err = 1 - r;
        while (x >= y) {
            for (const auto &[dx, dy] : {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
                plot(x0 + dx, y0 + dy, false);
            ++y;
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
    }
    QImage take() { return std::move(image_); }

private:
    QImage image_;
    std::vector<bool> mask_;
};

// A point is inside when it lies on the same side of all three edges, whichever way the corners
// run; points on an edge count as inside.
bool inTriangle(double x, double y)
{
    const auto side = [&](const std::array<double, 2> &a, const std::array<double, 2> &b) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    const double s1 = side(kTriangle[0], kTriangle[1]), s2 = side(kTriangle[1], kTriangle[2]),
                 s3 = side(kTriangle[2], kTriangle[0]);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The pixels of the region the style hatches.
std::vector<bool> regionMask(HatchStyle style)
{
    std::vector<bool> mask(size_t(kPreviewWidth * kPreviewHeight));
    for (int j = 0; j < kPreviewHeight; ++j) {
        for (int i = 0; i < kPreviewWidth; ++i) {
            // Inverts Canvas::px and py, so pixel (10, 110) is the drawing point (0, 0); pixels
            // outside the rectangle stay false.
            const double x = (i - 10) / 10.0, y = (110 - j) / 10.0;
            if (x < 0 || x > kWidth || y < 0 || y > kHeight)
                continue;
            // Points exactly on the circle count as outside it.
            const bool inCircle = (x - kCircleX) * (x - kCircleX) + (y - kCircleY) * (y - kCircleY) < kRadius * kRadius;
            bool in = true;
            // Ignore hatches the whole rectangle; Outer leaves out the whole circle; Normal leaves
            // out the circle but hatches the triangle inside it again.
            if (style == HatchStyle::Outer)
                in = !inCircle;
            else if (style == HatchStyle::Normal)
                in = !inCircle || inTriangle(x, y);
            mask[size_t(j * kPreviewWidth + i)] = in;
        }
    }
    return mask;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

}  // namespace

// Uses the existing file found for path when there is one, else path itself. Non-files, files that
// cannot be opened and files over kMaxPatternFileSize give nothing; the text is decoded as code
// page 1252.
std::optional<QString> readPatternFile(const QString &path)
{
    const QString existing = platform::findExisting(path);
    QFile file(existing.isEmpty() ? path : existing);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxPatternFileSize)
        return std::nullopt;
    // Reading one byte past the limit catches a file that grew after its size was checked.
    const QByteArray bytes = file.read(kMaxPatternFileSize + 1);
    if (bytes.size() > kMaxPatternFileSize)
        return std::nullopt;
    return platform::fromCp1252(bytes);
}

// Drops one trailing end-of-file mark and splits on line feeds, with or without a carriage return.
// "A\r\nB\r\n" gives "A" and "B", because the empty piece after the last break is removed.
QStringList patternLines(const QString &text)
{
    QStringView all(text);
    if (all.endsWith(u'\x1A'))
        all.chop(1);
    QStringList lines;
    for (QStringView line : all.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines << line.toString();
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString PatternHeader::shown() const
{
    return description.isEmpty() ? name : name + QStringLiteral(" (") + description + u')';
}

// "*BRICK,Brick wall" gives the name "BRICK" and the description "Brick wall"; "*BRICK" has none.
// The name is not trimmed here, but findPattern trims it before comparing.
std::optional<PatternHeader> parseHeader(QStringView line)
{
    if (!line.startsWith(u'*'))
        return std::nullopt;
    const QStringView rest = line.mid(1);
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return PatternHeader{rest.toString(), {}};
    return PatternHeader{rest.left(comma).toString(), rest.mid(comma + 1).trimmed().toString()};
}

// Headers come in file order; text after ';' stays part of them.
QList<PatternHeader> patternHeaders(const QString &text)
{
    QList<PatternHeader> headers;
    for (const QString &line : patternLines(text))
        if (const std::optional<PatternHeader> h = parseHeader(line))
            headers << *h;
    return headers;
}

// Comments after ';' and blank lines are skipped. The first header whose trimmed name matches
// opens the pattern, and the next header ends the scan. Lines before the match go unchecked, but
// every line inside the pattern must parse, or the result is an error with its line number.
Found findPattern(const QString &text, const QString &name, const QString &fileName)
{
    const QStringList lines = patternLines(text);
    const QString where = fileName.isEmpty() ? QString() : QStringLiteral(" in ") + fileName;
    std::optional<Pattern> open;
    int line = 0;
    for (; line < lines.size(); ++line) {
        QStringView content(lines[line]);
        if (const qsizetype comment = content.indexOf(u';'); comment >= 0)
            content = content.left(comment);
        if (content.trimmed().isEmpty())
            continue;
        if (const std::optional<PatternHeader> h = parseHeader(content)) {
            // Any header ends an open pattern, even one of the same name.
            if (open)
                break;
            if (sameName(h->name.trimmed(), name))
                open = Pattern{h->name.trimmed(), {}, false};
            continue;
        }
        if (!open)
            continue;
        const std::optional<Family> f = parseFamily(content);
        // line + 1 is the one-based line number.
        if (!f)
            return {std::nullopt, QStringLiteral("fehlerhafte Zeile %1%2: %3")
                                      .arg(line + 1)
                                      .arg(where, content.trimmed().toString())};
        open->families.push_back(*f);
    }
    // A header without family lines is an error rather than a miss, so the folder search stops
    // there.
    if (open && open->families.empty())
        return {std::nullopt, QStringLiteral("Schraffurmuster %1%2 enthält keine Linien").arg(quoted(name), where)};
    // No pattern and no error: the name is not in this text.
    return {open, {}};
}

Found findPatternInFolders(const QStringList &folders, const QString &name)
{
    // SOLID needs no file. It matches in any case and has no families.
    if (sameName(name, QStringLiteral("SOLID")))
        return {Pattern{name, {}, true}, {}};
    if (name.isEmpty())
        return {std::nullopt, QStringLiteral("kein Schraffurmuster angegeben")};
    const QString own = platform::upperCp1252(name + QStringLiteral(".PAT"));
    // Folders are searched in the given order. Within one folder, the file named after the pattern
    // comes first and the others follow in upper-cased name order: for BRICK, BRICK.PAT, then
    // ACAD.PAT, then ZZ.PAT.
    for (const QString &folder : folders) {
        QStringList files = platform::listFiles(folder, QStringLiteral("*.PAT"));
        std::stable_sort(files.begin(), files.end(), [&](const QString &a, const QString &b) {
            const bool ownA = platform::upperCp1252(a) == own, ownB = platform::upperCp1252(b) == own;
            if (ownA != ownB)
                return ownA;
            return platform::upperCp1252(a) < platform::upperCp1252(b);
        });
        for (const QString &file : files) {
            const std::optional<QString> text = readPatternFile(platform::joinPath(folder, file));
            // Files that cannot be read or are too large are passed over without a message.
            if (!text)
                continue;
            Found found = findPattern(*text, name, file);
            // The first file that holds the pattern, or has an error in it, ends the whole search.
            if (found.pattern || !found.error.isEmpty())
                return found;
        }
    }
    return {std::nullopt, QStringLiteral("Schraffurmuster %1 nicht gefunden").arg(quoted(name))};
}

// Splits at the first comma; the style may have a leading underscore and any case. "BRICK,_o"
// gives BRICK and Outer, and "BRICK" alone gives Normal. "BRICK,X" returns false with the name
// already set and the style untouched.
bool parsePatternValue(const QString &value, QString *name, HatchStyle *style)
{
    const qsizetype comma = value.indexOf(u',');
    *name = (comma < 0 ? value : value.left(comma)).trimmed();
    QString suffix = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
    if (suffix.startsWith(u'_'))
        suffix.remove(0, 1);
    suffix = suffix.toUpper();
    if (suffix == u"I")
        *style = HatchStyle::Ignore;
    else if (suffix == u"O" || suffix == u"A")
        *style = HatchStyle::Outer;
    else if (suffix == u"N" || suffix.isEmpty())
        *style = HatchStyle::Normal;
    else
        return false;
    return true;
}

// A blank scale means 1; zero and negative scales are refused.
bool parseScale(const QString &text, double *scale)
{
    if (text.trimmed().isEmpty()) {
        *scale = 1;
        return true;
    }
    const std::optional<double> v = decimal(text);
    if (!v || *v <= 0)
        return false;
    *scale = *v;
    return true;
}

// A blank angle means 0 degrees; any other decimal is taken as it is, negative or above 360.
bool parseAngle(const QString &text, double *angle)
{
    if (text.trimmed().isEmpty()) {
        *angle = 0;
        return true;
    }
    const std::optional<double> v = decimal(text);
    if (!v)
        return false;
    *angle = *v;
    return true;
}

// Estimates the work per family before anything is drawn, counting crossing lines and the dashes
// each clipped line needs. It stops at the first family that is degenerate or exceeds
// kMaxLinesPerFamily or kMaxDashes. A solid pattern needs no work.
Work countWork(const Pattern &pattern, double scale, double angleDegrees)
{
    Work w;
    if (pattern.solid)
        return w;
    for (const Family &f : pattern.families) {
        const Lines l = familyLines(f, scale, angleDegrees);
        if (l.spacing == 0 || !std::isfinite(l.spacing) || !std::isfinite(l.nFirst) || !std::isfinite(l.nLast)) {
            w.tooDense = true;
            return w;
        }
        const double count = lineCount(l);
        w.lines += count;
        w.maxLines = std::max(w.maxLines, count);
        // Checked before the loop over lines, so a huge family is refused without walking it.
        if (count > kMaxLinesPerFamily) {
            w.tooDense = true;
            return w;
        }
        // With period 0, the dashes would repeat on one spot without end.
        if (!l.dashes.empty() && (l.period == 0 || !std::isfinite(l.period))) {
            // Dots on one spot, repeated without end.
            w.tooDense = true;
            return w;
        }
        forEachIn(l.nFirst, l.nLast, [&](double n) {
            Vec base;
            double from = 0, to = 0;
            // forEachIn cannot stop early, so once the pattern is too dense, the remaining lines
            // return at once.
            if (w.tooDense || !clipLine(l, n, &base, &from, &to))
                return;
            if (l.dashes.empty()) {
                w.dashes += 1;
            } else {
                double kFirst = 0, kLast = 0;
                repeats(l, from, to, &kFirst, &kLast);
                // Example: period 5, one drawn entry, clipped range 0 to 20: repeats 0 to 4, so 5
                // dashes.
                w.dashes += (kLast - kFirst + 1) * l.drawnPerPeriod;
            }
            if (w.dashes > kMaxDashes || !std::isfinite(w.dashes))
                w.tooDense = true;
        });
        if (w.tooDense)
            return w;
    }
    return w;
}

// A solid pattern is filled over the masked region first. Then each family's lines or dash repeats
// are drawn, clipped to the mask, and finally the outlines go over everything. createPreview runs
// countWork first, which bounds the loops here.
QImage renderPreview(const Pattern &pattern, HatchStyle style, double scale, double angleDegrees)
{
    Canvas canvas;
    const std::vector<bool> mask = regionMask(style);
    if (pattern.solid) {
        for (int j = 0; j < kPreviewHeight; ++j)
            for (int i = 0; i < kPreviewWidth; ++i)
                if (mask[size_t(j * kPreviewWidth + i)])
                    canvas.plot(i, j, false);
    }
    // Set after the solid fill, which reads the mask itself and plots unclipped.
    canvas.setMask(mask);
    for (const Family &f : pattern.families) {
        const Lines l = familyLines(f, scale, angleDegrees);
        forEachIn(l.nFirst, l.nLast, [&](double n) {
            Vec base;
            double from = 0, to = 0;
            if (!clipLine(l, n, &base, &from, &to))
                return;
            const auto at = [&](double t) { return Vec{base.x + t * l.u.x, base.y + t * l.u.y}; };
            if (l.dashes.empty()) {
                canvas.segment(at(from), at(to), true);
                return;
            }
            double kFirst = 0, kLast = 0;
            repeats(l, from, to, &kFirst, &kLast);
            forEachIn(kFirst, kLast, [&](double k) {
                // Each repeat starts at k * period and walks the dashes in order; negative entries
                // only advance pos. Only the part of a dash within from..to is drawn, and a zero
                // entry draws a single point when it falls in that range.
                double pos = k * l.period;
                for (double d : l.dashes) {
                    const double end = pos + std::abs(d);
                    if (d > 0 && end >= from && pos <= to)
                        canvas.segment(at(std::max(pos, from)), at(std::min(end, to)), true);
                    else if (d == 0 && pos >= from && pos <= to)
                        canvas.segment(at(pos), at(pos), true);
                    pos = end;
                }
            });
        });
    }
    // The boundaries over everything.
    const Vec rect[] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
    for (int i = 0; i < 4; ++i)
        canvas.segment(rect[i], rect[(i + 1) % 4], false);
    for (size_t i = 0; i < kTriangle.size(); ++i) {
        const auto &a = kTriangle[i], &b = kTriangle[(i + 1) % kTriangle.size()];
        canvas.segment({a[0], a[1]}, {b[0], b[1]}, false);
    }
    // The radius of 4 units is 40 pixels at the canvas scale.
    canvas.circle(kCircleX, kCircleY, std::lround(kRadius * 10));
    return canvas.take();
}

// Returns either an image with an empty message, or no image with the message of the first step
// that failed. Parsing comes before the file search, and the density check comes before rendering.
Preview createPreview(const QString &patternValue, const QString &scaleText, const QString &angleText,
                      const QStringList &folders)
{
    QString name;
    HatchStyle style = HatchStyle::Normal;
    if (!parsePatternValue(patternValue, &name, &style))
        return {{}, QStringLiteral("unbekannter Schraffurstil in %1").arg(quoted(patternValue))};
    double scale = 1, angle = 0;
    if (!parseScale(scaleText, &scale))
        return {{}, QStringLiteral("ungültiger Faktor %1").arg(quoted(scaleText))};
    if (!parseAngle(angleText, &angle))
        return {{}, QStringLiteral("ungültiger Winkel %1").arg(quoted(angleText))};
    const Found found = findPatternInFolders(folders, name);
    if (!found.pattern)
        return {{}, found.error};
    if (countWork(*found.pattern, scale, angle).tooDense)
        return {{}, QStringLiteral("Schraffurmuster %1 ist zu dicht").arg(quoted(name))};
    return {renderPreview(*found.pattern, style, scale, angle), {}};
}

}  // namespace vandrel::hatch
