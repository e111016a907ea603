// Hatch pattern files and the preview drawn from them: the header list, the
// lookup of a definition through the folders, the grammar, the limits, and
// the bitmap compared pixel by pixel at fixed drawing points.

#include "vandrel/representation/hatchpattern.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

using namespace vandrel::hatch;

namespace {

// ASSERT_TRUE inside a void helper only returns from the helper, so a file that cannot be created
// lets the calling test go on and fail at its own checks.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The pixel of a drawing point.
bool white(const QImage &image, double x, double y)
{
    // Maps a drawing point to its pixel: x is scaled by 10 and shifted by 10, y is flipped so y =
    // 0 lands on row 110. For example (2, 1.3) is read at pixel (30, 97). The tests expect white
    // where the preview drew something.
    return image.pixel(int(std::lround(10 + 10 * x)), int(std::lround(110 - 10 * y))) == qRgb(255, 255, 255);
}

// A drawing point and whether its pixel is expected to be white.
struct Point {
    double x, y;
    bool white;
};

// The size is asserted first because the mapping only stays inside the image for x between -1 and
// 21 and y between -1 and 11. If the image is null or smaller, the loop is skipped rather than
// reading outside the image.
void expectPixels(const QImage &image, std::initializer_list<Point> points)
{
    ASSERT_EQ(image.size(), QSize(220, 120));
    for (const Point &p : points)
        EXPECT_EQ(white(image, p.x, p.y), p.white) << "at " << p.x << "," << p.y;
}

// Wraps line families into a pattern named "P"; the false is the solid flag that SOLID sets to
// true in the preview tests.
Pattern pattern(std::vector<Family> families)
{
    return Pattern{QStringLiteral("P"), std::move(families), false};
}

}  // namespace

// Headers are only lines that start with '*' in the first column. The name runs up to the first
// comma and keeps its spaces; the description after the comma is trimmed. An empty description
// shows the bare name, a header without a comma keeps the whole rest of the line as its name, and
// duplicates are listed twice.
TEST(HatchPatternFile, HeadersAsTheListShowsThem)
{
    // cp1252, CR LF, a final Ctrl-Z.
    const QByteArray bytes = "*KARO, Karomuster  \r\n"
                             "0, 0,0, 0,1\r\n"
                             "*KARO,\r\n"
                             "*BLANK ,desc\r\n"
                             " *NOHEADER,x\r\n"
                             ";*COMMENT,x\r\n"
                             "*NOCOMMA rest of line\r\n"
                             "*DUP,a\r\n"
                             "*DUP,a\r\n"
                             "*GR\xD6SSE,\xE4u\xDF" "eres\r\n"
                             "\x1A";
    const QTemporaryDir dir;
    write(dir.filePath("t.pat"), bytes);
    const std::optional<QString> text = readPatternFile(dir.filePath("T.PAT"));  // found without case
    ASSERT_TRUE(text);
    QStringList shown, names;
    for (const PatternHeader &h : patternHeaders(*text)) {
        shown << h.shown();
        names << h.name;
    }
    // The last entry checks that the bytes are decoded as cp1252, and the expected list has no
    // entry for the trailing Ctrl-Z.
    EXPECT_EQ(shown, (QStringList{"KARO (Karomuster)", "KARO", "BLANK  (desc)", "NOCOMMA rest of line", "DUP (a)",
                                  "DUP (a)", QStringLiteral("GRÖSSE (äußeres)")}));
    EXPECT_EQ(names, (QStringList{"KARO", "KARO", "BLANK ", "NOCOMMA rest of line", "DUP", "DUP", QStringLiteral("GRÖSSE")}));
}

TEST(HatchPatternFile, UnreadableMissingAndOversizedFilesGiveNothing)
{
    const QTemporaryDir dir;
    write(dir.filePath("RO.PAT"), "*RO,read only\n0,0,0,0,1\n");
    // Every permission bit that allows writing to the file is cleared. The folder stays readable
    // and searchable for everyone, so a switched filesystem uid can still reach the file.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile(dir.filePath("RO.PAT")).setPermissions(readable);
    QFile(dir.path()).setPermissions(readable | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ExeGroup | QFileDevice::ExeOther);
    {
        // Root may write any file; as another user the file is truly read-only.
        const bool root = geteuid() == 0;
        // setfsuid changes only the uid used for file permission checks. It is set back before the
        // ASSERT below, so a failure cannot leave the process acting as another user.
        if (root)
            setfsuid(65534);
        QFile probe(dir.filePath("RO.PAT"));
        // Proves the file really cannot be opened for writing, so the successful read below shows
        // readPatternFile needs only read access.
        EXPECT_FALSE(probe.open(QIODevice::ReadWrite));
        const std::optional<QString> text = readPatternFile(dir.filePath("RO.PAT"));
        if (root)
            setfsuid(0);
        ASSERT_TRUE(text);
        EXPECT_EQ(patternHeaders(*text).size(), 1);
    }
    EXPECT_FALSE(readPatternFile(dir.filePath("MISSING.PAT")));
    // Seven header bytes plus kMaxPatternFileSize spaces exceed the limit by seven bytes.
    write(dir.filePath("BIG.PAT"), "*BIG,x\n" + QByteArray(kMaxPatternFileSize, ' '));
    EXPECT_FALSE(readPatternFile(dir.filePath("BIG.PAT")));
    // "*EDGE,x\n" is eight bytes, so this file is exactly kMaxPatternFileSize long and is still
    // accepted: the limit is inclusive.
    write(dir.filePath("EDGE.PAT"), "*EDGE,x\n" + QByteArray(kMaxPatternFileSize - 8, ' '));
    EXPECT_TRUE(readPatternFile(dir.filePath("EDGE.PAT")));
    // A directory named like a pattern file yields no text.
    QDir(dir.path()).mkdir("DIR.PAT");
    EXPECT_FALSE(readPatternFile(dir.filePath("DIR.PAT")));
}

TEST(HatchPatternFile, TextsOfTheVersion)
{
    // Per the table, the name is trimmed with its case kept. "_O", "_I" and "i" select a style,
    // while a missing or empty style means Normal. An unknown style, a doubled underscore or a
    // second style is rejected.
    const struct {
        const char *value;
        bool ok;
        const char *name;
        HatchStyle style;
    } values[] = {
        {"KARO,_O", true, "KARO", HatchStyle::Outer},  {" karo , a ", true, "karo", HatchStyle::Outer},
        {"KARO,_I", true, "KARO", HatchStyle::Ignore}, {"KARO,i", true, "KARO", HatchStyle::Ignore},
        {"KARO,_N", true, "KARO", HatchStyle::Normal}, {"KARO", true, "KARO", HatchStyle::Normal},
        {"KARO,", true, "KARO", HatchStyle::Normal},   {"KARO,_X", false, "KARO", HatchStyle::Normal},
        {"KARO,__O", false, "KARO", HatchStyle::Normal}, {"KARO,_O,_I", false, "KARO", HatchStyle::Normal},
    };
    for (const auto &v : values) {
        SCOPED_TRACE(v.value);
        QString name;
        // The style is preset and compared only for accepted values, because a failed parse
        // promises nothing about it.
        HatchStyle style = HatchStyle::Normal;
        EXPECT_EQ(parsePatternValue(QString::fromLatin1(v.value), &name, &style), v.ok);
        // The name is filled in even when parsing fails, as the KARO rows with false show.
        EXPECT_EQ(name, QString::fromLatin1(v.name));
        if (v.ok) {
            EXPECT_EQ(style, v.style);
        }
    }
    // An empty text is accepted as scale 1. A scale must be above zero, whereas 0 and -1 are still
    // valid angles. A decimal comma, an exponent or "inf" fails both parsers, and a leading space
    // is allowed.
    const struct {
        const char *text;
        bool scaleOk, angleOk;
        double value;  // of an accepted scale
    } numbers[] = {
        {"", true, true, 1},      {"2", true, true, 2},       {"0.5", true, true, 0.5}, {".5", true, true, 0.5},
        {"0", false, true, 0},    {"-1", false, true, 0},     {"1,5", false, false, 0}, {"abc", false, false, 0},
        {"1e3", false, false, 0}, {"inf", false, false, 0},   {" 45", true, true, 45},
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.text);
        // Both outputs are reset for every row, and only the scale is compared.
        double scale = 0, angle = 0;
        EXPECT_EQ(parseScale(QString::fromLatin1(n.text), &scale), n.scaleOk);
        EXPECT_EQ(parseAngle(QString::fromLatin1(n.text), &angle), n.angleOk);
        if (n.scaleOk) {
            // Exact comparison works because every expected value here is exactly representable as
            // a double.
            EXPECT_EQ(scale, n.value);
        }
    }
}

TEST(HatchPatternFile, DefinitionsAreFoundThroughTheFolders)
{
    const QTemporaryDir a, b;
    // A: KARO.PAT holds no KARO, so the other files of A follow by name.
    write(a.filePath("karo.pat"), "*OTHER\n0,0,0,0,1\n");
    // In B.PAT the header "*  karo  , second ; note" matches KARO once trimmed and compared
    // without case. Text after ';' is dropped, blank lines are skipped, and families run until the
    // next header "*NEXT".
    write(a.filePath("B.PAT"), "; comment\n\n*  karo  , second ; note\n45, 0,0, 0,2 ; a family\n\n90,0,0,0,2\n*NEXT\n1,1,1,1,1\n");
    write(a.filePath("A.PAT"), "*STRIPES\n0,0,0,0,1\n");
    write(b.filePath("KARO.PAT"), "*KARO\n0,0,0,0,3\n");
    write(b.filePath("BAD.PAT"), "*BAD\n0,0,0,x,1\n*EMPTY,no families\n*LAST\n0,0,0,0,1\n");
    // A folder that does not exist in the middle of the list is passed over, and each folder ends
    // with '/'.
    const QStringList folders{a.path() + "/", QStringLiteral("/no/such/folder/"), b.path() + "/"};

    // The match in folder A's B.PAT wins over B/KARO.PAT, because folders are searched in their
    // order before the file named after the pattern in a later folder is reached.
    Found f = findPatternInFolders(folders, QStringLiteral("KARO"));
    ASSERT_TRUE(f.pattern);
    ASSERT_EQ(f.pattern->families.size(), 2u);  // from A/B.PAT, comments and blank lines skipped
    EXPECT_EQ(f.pattern->families[0].angle, 45);
    EXPECT_EQ(f.pattern->families[1].angle, 90);
    // A family line of five numbers has no dash values, which the preview draws as a continuous
    // line.
    EXPECT_TRUE(f.pattern->families[0].dashes.empty());

    f = findPatternInFolders({b.path() + "/", a.path() + "/"}, QStringLiteral("karo"));
    ASSERT_TRUE(f.pattern);  // B's own KARO.PAT first
    // dy is the fifth number of the family line, 3 in B/KARO.PAT.
    EXPECT_EQ(f.pattern->families[0].dy, 3);

    // No file defines SOLID; the name alone, in any case, gives a solid pattern.
    f = findPatternInFolders(folders, QStringLiteral("solid"));
    ASSERT_TRUE(f.pattern);
    EXPECT_TRUE(f.pattern->solid);

    // Line numbers in the error count from 1 within the file. A header without family lines is an
    // error of its own, and an empty name fails before any folder is read.
    const struct {
        const char *name;
        const char *error;
    } failures[] = {
        {"MISSING", "Schraffurmuster \"MISSING\" nicht gefunden"},
        {"", "kein Schraffurmuster angegeben"},
        {"BAD", "fehlerhafte Zeile 2 in BAD.PAT: 0,0,0,x,1"},
        {"EMPTY", "Schraffurmuster \"EMPTY\" in BAD.PAT enthält keine Linien"},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        f = findPatternInFolders(folders, QString::fromLatin1(c.name));
        EXPECT_FALSE(f.pattern);
        EXPECT_EQ(f.error, QString::fromUtf8(c.error));
    }
    // A malformed line of another pattern does not matter.
    EXPECT_TRUE(findPatternInFolders(folders, QStringLiteral("LAST")).pattern);

    // A family line needs at least five comma-separated numbers. Spaces around commas and forms
    // like ".5" and "1." are accepted. A trailing comma, space separators, exponents and nan are
    // rejected.
    const struct {
        const char *line;
        bool ok;
    } lines[] = {
        {"0,0,0,0,1", true},        {" -45.5 , .5, 1., 0, -1 , 2,-1,0", true}, {"0,0,0,0", false},
        {"0,0,0,0,1,", false},      {"0 0 0 0 1", false},                       {"0,0,0,0,1e2", false},
        {"0,0,0,0,nan", false},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        // findPattern parses text directly, without files. A pattern and an error never come
        // together.
        const Found g = findPattern(QStringLiteral("*P\n") + QString::fromLatin1(l.line), QStringLiteral("P"));
        EXPECT_EQ(bool(g.pattern), l.ok);
        EXPECT_EQ(g.error.isEmpty(), l.ok);
    }
}

TEST(HatchPreview, SolidFillsTheRegionOfTheStyle)
{
    // The figure is a 20 by 10 rectangle holding a circle of radius 4 around (10, 5), which in
    // turn holds a triangle. The style decides which of the nested regions are filled.
    const Pattern solid{QStringLiteral("SOLID"), {}, true};
    const struct {
        HatchStyle style;
        bool rectangle, ring, triangle;
    } cases[] = {
        {HatchStyle::Ignore, true, true, true},
        {HatchStyle::Outer, true, false, false},
        {HatchStyle::Normal, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        // Normal alternates filled and empty from the outside in, Outer fills only up to the first
        // inner boundary, and Ignore fills everything. Every boundary is drawn whatever the style.
        const QImage image = renderPreview(solid, c.style, 1, 0);
        expectPixels(image, {
                                {2, 2, c.rectangle},      {18.3, 8.7, c.rectangle}, // in the rectangle only
                                {10, 8.5, c.ring},        {7.3, 5.2, c.ring},       // in the circle, not the triangle
                                {10, 4.2, c.triangle},    {10.1, 5.5, c.triangle},  // in the triangle
                                {-0.5, 5, false},         {20.5, 5, false},         // outside
                                {0, 5, true},             {10, 10, true},           // rectangle boundary
                                {10, 9, true},            {6, 5, true},             // circle boundary
                                {10, 3, true},                                      // triangle boundary
                            });
    }
}

TEST(HatchPreview, ALineFamilyFollowsScaleAndAngle)
{
    // Horizontal lines one unit apart, scaled by 2 and turned by 90 degrees:
    // vertical lines at x = 0, 2, 4 ... 20 (the step goes along -x).
    const Pattern p = pattern({Family{0, 0, 0, 0, 1, {}}});
    // Outer and Ignore differ only inside the circle, where Outer draws nothing.
    for (HatchStyle style : {HatchStyle::Ignore, HatchStyle::Outer}) {
        SCOPED_TRACE(int(style));
        const QImage image = renderPreview(p, style, 2, 90);
        const bool ignore = style == HatchStyle::Ignore;
        // Points on the even x lines are white and points on odd or half values are not. The y
        // values are chosen to lie off the circle and triangle boundaries.
        expectPixels(image, {
                                {2, 1.3, true},   {4, 7.7, true},   {18, 2.2, true},
                                {3, 1.3, false},  {5, 7.7, false},  {17.1, 2.2, false},
                                {1, 1.3, false},  {2.5, 4.2, false},
                                {10, 7.7, ignore}, {12, 6.6, ignore}, {8, 3.3, ignore},  // inside the circle
                                {10, -0.5, false}, {10, 10.5, false},                    // clipped at the rectangle
                            });
    }
    // The origin turns with the angle: y0 = 1 at 90 degrees is x = -1, so
    // lines every 3 units run at x = 2, 5, 8 ...
    const QImage shifted = renderPreview(pattern({Family{0, 0, 1, 0, 3, {}}}), HatchStyle::Ignore, 1, 90);
    expectPixels(shifted, {{0.7, 2.5, false}, {2, 2.5, true}, {5, 8.5, true}, {3.5, 8.5, false}, {3, 2.5, false}});
}

TEST(HatchPreview, DashesRepeatBothWaysFromTheLineOrigin)
{
    // Lines y = 1, 3, 5 ...: dash 1, gap 1, dot, gap 1 (period 3), starting at x = 1.
    const Pattern p = pattern({Family{0, 1, 1, 0, 2, {1, -1, 0, -1}}});
    // On y = 1 a period is a dash from 1 to 2, a gap to 3, a dot at 3 and a gap to 4. Repeating
    // backward puts a gap between 0 and 1, and repeating forward gives the dot at 6 and the dash
    // from 7 to 8 on y = 9.
    const QImage image = renderPreview(p, HatchStyle::Ignore, 1, 0);
    expectPixels(image, {
                            {1.2, 1, true},  {1.8, 1, true},  {2.5, 1, false}, {3, 1, true},    {3.5, 1, false},
                            {4.5, 1, true},  {0.5, 1, false}, {0.2, 1, false}, {6, 1, true},    {5.5, 1, false},
                            {1.5, 2, false}, {1.5, 3, true},  {7.5, 9, true},  {8.5, 9, false},
                        });
    // Scaled by 2: lines y = 2, 6, 10, dashes twice as long, from x = 2.
    const QImage scaled = renderPreview(p, HatchStyle::Ignore, 2, 0);
    // Doubled period of 6: dash 2 to 4, gap to 6, dot at 6, gap to 8, dash 8 to 10.
    expectPixels(scaled, {{2.5, 2, true}, {3.6, 2, true}, {4.5, 2, false}, {6, 2, true}, {7, 2, false},
                          {2.5, 4, false}, {2.5, 6, true}, {8.5, 2, true}});
}

TEST(HatchPreview, LimitsAreCountedBeforeDrawing)
{
    // Lines are counted across the rectangle. With 10 units of height, a spacing of 0.0010001
    // gives 9999 steps plus one, which is 10,000 lines and still allowed, while 0.00099 gives over
    // 10,100. A zero advance, or dots with no gap, can never be counted to an end.
    const struct {
        const char *what;
        Family family;
        double scale;
        bool tooDense;
    } cases[] = {
        {"no advance", Family{0, 0, 0, 5, 0, {}}, 1, true},
        {"10,000 lines", Family{0, 0, 0, 0, 0.0010001, {}}, 1, false},
        {"over 10,000 lines", Family{0, 0, 0, 0, 0.00099, {}}, 1, true},
        {"over 10,000 lines by scale", Family{0, 0, 0, 0, 1, {}}, 0.00099, true},
        {"dots on one spot", Family{0, 0, 0, 0, 1, {0, 0}}, 1, true},
        {"over a million dashes", Family{0, 0, 0, 0, 0.01, {0.001, -0.001}}, 1, true},
        {"a normal dashed family", Family{45, 0, 0, 0, 0.5, {0.5, -0.25}}, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(countWork(pattern({c.family}), c.scale, 0).tooDense, c.tooDense);
    }
    // Values far off the figure are counted and drawn in bounded time.
    const Family farOff[] = {{0, 1e20, 1e20, 0, 1, {}},         {0, 0, 1e20, 1e20, 1, {0.5, -0.5}},
                             {30, 1e300, -1e300, 1e300, 1, {0.5, 0}}, {0, 0, 0, 1e300, 1, {1, -1}},
                             {1e300, 0, 0, 0, 1, {1, -1}}};
    // Only counts that pass are rendered. Such patterns must then finish and give a full-size
    // image, both at huge and at normal scale and angle.
    for (const Family &f : farOff) {
        const Pattern p = pattern({f});
        const Work work = countWork(p, 1e10, 1e10);
        if (!work.tooDense) {
            EXPECT_EQ(renderPreview(p, HatchStyle::Normal, 1e10, 1e10).size(), QSize(220, 120));
        }
        if (!countWork(p, 1, 0).tooDense) {
            EXPECT_EQ(renderPreview(p, HatchStyle::Normal, 1, 0).size(), QSize(220, 120));
        }
    }
    // Lines at y = 0 through 10 give 11, and a line without dashes counts as one dash.
    const Work w = countWork(pattern({Family{0, 0, 0, 0, 1, {}}}), 1, 0);
    EXPECT_EQ(w.maxLines, 11);
    EXPECT_EQ(w.lines, 11);
    EXPECT_EQ(w.dashes, 11);
    // Two families: lines counted in all and per family; dashes per line
    // from the repeats that reach into the rectangle.
    const Work two = countWork(pattern({Family{0, 0, 0, 0, 1, {}}, Family{90, 0, 0, 0, 2, {1, -1}}}), 1, 0);
    EXPECT_EQ(two.lines, 11 + 11);
    EXPECT_EQ(two.maxLines, 11);
    EXPECT_EQ(two.dashes, 11 + 11 * 6);
}

TEST(HatchPreview, CreatePreviewSaysWhyItFails)
{
    const QTemporaryDir dir;
    write(dir.filePath("T.PAT"), "*LINES\n0,0,0,0,1\n*DENSE\n0,0,0,0,0\n");
    const QStringList folders{dir.path() + "/"};
    // Empty scale and angle texts fall back to 1 and 0, as the equal image shows. The name is
    // found without case and "_O" selects Outer.
    const Preview ok = createPreview(QStringLiteral("lines,_O"), QString(), QString(), folders);
    EXPECT_TRUE(ok.error.isEmpty());
    EXPECT_EQ(ok.image, renderPreview(pattern({Family{0, 0, 0, 0, 1, {}}}), HatchStyle::Outer, 1, 0));
    const struct {
        const char *pattern, *scale, *angle, *error;
    } cases[] = {
        {"LINES,_Q", "1", "0", "unbekannter Schraffurstil in \"LINES,_Q\""},
        {"LINES", "zwei", "0", "ungültiger Faktor \"zwei\""},
        {"LINES", "-2", "0", "ungültiger Faktor \"-2\""},
        {"LINES", "1", "x", "ungültiger Winkel \"x\""},
        {"DENSE", "1", "0", "Schraffurmuster \"DENSE\" ist zu dicht"},
        {"NONE,_I", "1", "0", "Schraffurmuster \"NONE\" nicht gefunden"},
    };
    // Each failure leaves a null image and a German message. The one for "NONE,_I" names the
    // pattern without its style, and DENSE's zero spacing is reported as too dense.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        const Preview p = createPreview(QString::fromLatin1(c.pattern), QString::fromLatin1(c.scale),
                                        QString::fromLatin1(c.angle), folders);
        EXPECT_TRUE(p.image.isNull());
        EXPECT_EQ(p.error, QString::fromUtf8(c.error));
    }
}
