#pragma once
// Hatch pattern files (*.PAT) and the hatch preview drawn from them, without
// the CAD host and without any GUI: the page lists the headers of a file and
// renders the preview bitmap of a pattern text ("NAME,_O"), a scale and an
// angle into the sample figure (a 20 x 10 rectangle holding a circle around
// (10,5) of radius 4 and a triangle inside that circle).
//
// File format: Windows-1252 text, LF or CR LF, an optional final Ctrl-Z.
// ";" starts a comment, blank lines are skipped, "*NAME[,description]" opens
// a pattern, each further line is a family "angle, x0, y0, dx, dy[, dash...]"
// of decimal numbers (dash > 0 drawn, < 0 gap, 0 a dot; none: continuous).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vandrel::hatch {

// Larger files are not read at all.
inline constexpr qint64 kMaxPatternFileSize = 4 * 1024 * 1024;
// The preview bitmap and its limits, counted before anything is drawn.
inline constexpr int kPreviewWidth = 220;
inline constexpr int kPreviewHeight = 120;
inline constexpr double kMaxLinesPerFamily = 10000;
inline constexpr double kMaxDashes = 1000000;

// A file's text, opened read-only; nothing when it is missing, unreadable or
// larger than kMaxPatternFileSize.
std::optional<QString> readPatternFile(const QString &path);
// The lines of a file's text, CR of CR LF and a final Ctrl-Z removed.
QStringList patternLines(const QString &text);

struct PatternHeader {
    QString name;         // as written, blanks kept
    QString description;  // trimmed; empty when there is none
    // How a pattern list shows it: "NAME (description)" or the bare name.
    QString shown() const;
};
// A line whose first character is "*": the name is what follows up to the
// first comma (the rest of the line when there is none), the description
// what follows the comma. Any other line is no header.
std::optional<PatternHeader> parseHeader(QStringView line);
// Every header of a file's text, in file order.
QList<PatternHeader> patternHeaders(const QString &text);

struct Family {
    double angle = 0, x0 = 0, y0 = 0, dx = 0, dy = 0;
    std::vector<double> dashes;
};

struct Pattern {
    QString name;
    std::vector<Family> families;
    bool solid = false;  // SOLID fills the region
};

// A lookup's outcome: a pattern, or a cause for the user.
struct Found {
    std::optional<Pattern> pattern;
    QString error;  // empty: not in this text (when pattern is empty too)
};
// The first pattern of the text whose trimmed header name equals name without
// case, with its families. A malformed family line or a header without
// families is an error.
Found findPattern(const QString &text, const QString &name, const QString &fileName = {});
// The definition in the folders, in order: in each the file NAME.PAT first,
// then the other *.PAT by name. SOLID needs none.
Found findPatternInFolders(const QStringList &folders, const QString &name);

enum class HatchStyle { Ignore, Outer, Normal };

// The pattern value of a version split up: name before the first comma,
// trimmed; the style after it ("I"; "O" or "A"; "N" or nothing), a leading
// "_" and case ignored. False for another style.
bool parsePatternValue(const QString &value, QString *name, HatchStyle *style);
// Scale and angle texts: empty gives 1 and 0; false for a non-number and a
// scale <= 0.
bool parseScale(const QString &text, double *scale);
bool parseAngle(const QString &text, double *angle);

// What drawing a pattern takes: lines in all and per family (the largest),
// and dashes in all; tooDense when over the limits or a family's lines do
// not advance. Counting stops at the first limit passed.
struct Work {
    double lines = 0;
    double maxLines = 0;
    double dashes = 0;
    bool tooDense = false;
};
Work countWork(const Pattern &pattern, double scale, double angleDegrees);

// The bitmap: black; drawing point (x, y) at pixel (10 + 10x, 110 - 10y);
// the three boundaries and the hatch clipped to the style's region in white,
// one-pixel lines without smoothing. Call after countWork found it feasible.
QImage renderPreview(const Pattern &pattern, HatchStyle style, double scale, double angleDegrees);

// The whole way from the page's texts to a bitmap; on failure an empty image
// and the cause.
struct Preview {
    QImage image;
    QString error;
};
Preview createPreview(const QString &patternValue, const QString &scale, const QString &angle,
                      const QStringList &folders);

}  // namespace vandrel::hatch
