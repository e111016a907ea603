/*
 * Shows CAD colour numbers in a combo box and turns them into RGB values. aciColor computes the
 * standard palette: fixed colours for 1 to 9, a grey ramp for 250 to 255, and between them 24 hues
 * of ten shades built from hueQuarters. The control keeps its list state in userColors_, changed_,
 * the meta colours and background_. Every setter that changes an entry's text, swatch or presence
 * calls rebuild, which recreates all items and reselects the current number with signals blocked.
 * Only userActivated, reached from the combo box's activated signal, fires ONSELCHANGE, so changes
 * made through the setters stay unreported.
 */
#include "autocadcolorole.h"

#include "platform/core/messages.h"
#include "platform/gui/window.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel {

namespace {

// Negative, so it never collides with a colour number 0 to 256; GetSelColorIndex and GetComboIndex
// both turn it into -1.
constexpr int kOtherEntry = -2;  // item data of the entry that opens the palette dialog

// Hue h (0 to 23, in steps of 15 degrees) as fully saturated components in
// quarters of full intensity.
void hueQuarters(int h, int quarters[3])
{
    // Each 60-degree sector has four steps. For example, h = 5 gives sector 1 and q = 1, so the
    // row {{4,-1},{4,0},{0,0}} yields quarters {3, 4, 0}.
    const int sector = h / 4;
    const int q = h % 4;
    static const int table[6][3][2] = {
        // {constant, sign of q}: component = constant + sign * q
        {{4, 0}, {0, 1}, {0, 0}}, {{4, -1}, {4, 0}, {0, 0}}, {{0, 0}, {4, 0}, {0, 1}},
        {{0, 0}, {4, -1}, {4, 0}}, {{0, 1}, {0, 0}, {4, 0}}, {{4, 0}, {0, 0}, {4, -1}},
    };
    for (int c = 0; c < 3; ++c)
        quarters[c] = table[sector][c][0] + table[sector][c][1] * q;
}

}  // namespace

QColor aciColor(int index)
{
    static const QRgb fixed[10] = {0,           qRgb(255, 0, 0),   qRgb(255, 255, 0),   qRgb(0, 255, 0),
                                   qRgb(0, 255, 255), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(255, 255, 255),
                                   qRgb(128, 128, 128), qRgb(192, 192, 192)};
    static const int greys[6] = {51, 80, 105, 130, 190, 255};
    // Number 0 is excluded here, so fixed[0] is never read, and 0 falls through to the invalid
    // colour below.
    if (index >= 1 && index <= 9)
        return QColor(fixed[index]);
    if (index >= 250 && index <= 255)
        return QColor(greys[index - 250], greys[index - 250], greys[index - 250]);
    // Catches 0, negatives, and 256 and up (VonLayer among them); each gets an invalid QColor.
    if (index < 10 || index > 249)
        return {};
    // 24 hues of ten shades each: even shades the pure hue, odd shades the
    // hue halfway to white, both at 100, 80, 60, 50 and 30 percent.
    const int hue = (index - 10) / 10;
    const int shade = (index - 10) % 10;
    static const int percent[5] = {10, 8, 6, 5, 3};
    const int f = percent[shade / 2];
    int quarters[3];
    hueQuarters(hue, quarters);
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        const int full4 = 255 * quarters[c];  // component * 4
        // Integer arithmetic in fortieths. Index 10 (hue 0, shade 0, f 10) gives red 10 * 1020 /
        // 40 = 255, so (255, 0, 0). Index 11 (odd shade) gives red 10 * 2040 / 80 = 255 and green
        // 10 * 1020 / 80 = 127, so (255, 127, 127).
        rgb[c] = (shade % 2 == 0) ? f * full4 / 40 : f * (full4 + 1020) / 80;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

namespace {

// Names cover 0 to 7 and VonLayer; any other number, negatives included, becomes "Farbe N".
QString colorName(int index)
{
    static const char *const names[8] = {"VonBlock", "Rot", "Gelb", "Grün", "Cyan", "Blau", "Magenta", "Weiß"};
    if (index == kColorByLayer)
        return QStringLiteral("VonLayer");
    if (index >= 0 && index <= 7)
        return QString::fromUtf8(names[index]);
    return QStringLiteral("Farbe %1").arg(index);
}

// An invalid colour, such as aciColor gives outside 1 to 255, leaves the swatch transparent inside
// its dark grey frame.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

bool isMeta(int index)
{
    return index == kColorByBlock || index == kColorByLayer;
}

}  // namespace

AUTOCADCOLOROLE::AUTOCADCOLOROLE(QWidget *parent)
    : OleControl(QString::fromLatin1(kProgId), parent), combo_(new QComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(combo_);
    // Taken before any SetBackgroundColor, so swatchColor can already contrast white against the
    // real background.
    background_ = palette().color(QPalette::Base);
    // activated is emitted for choices of the user, not for setCurrentIndex, which keeps
    // selections made by code silent.
    connect(combo_, &QComboBox::activated, this, &AUTOCADCOLOROLE::userActivated);
    rebuild(lastSelected_);
}

void AUTOCADCOLOROLE::rebuild(int selected)
{
    // List order is VonLayer and VonBlock (when allowed), then 1 to 7, then user colours in the
    // order added, then the palette entry.
    const QSignalBlocker block(combo_);
    combo_->clear();
    QList<int> entries;
    if (allowMeta_)
        entries << kColorByLayer << kColorByBlock;
    for (int i = 1; i <= 7; ++i)
        entries << i;
    entries << userColors_;
    for (int index : entries)
        combo_->addItem(swatch(swatchColor(index)), colorName(index), index);
    combo_->addItem(QStringLiteral("Andere Farbe..."), kOtherEntry);
    // A number no longer listed (a hidden meta colour, or a user colour cut off by
    // SetNumberOfUserColor) finds -1 and leaves nothing selected; lastSelected_ then becomes -1.
    combo_->setCurrentIndex(selected == kOtherEntry ? -1 : combo_->findData(selected));
    lastSelected_ = GetSelColorIndex();
}

int AUTOCADCOLOROLE::GetSelColorIndex() const
{
    const QVariant data = combo_->currentData();
    return data.isValid() && data.toInt() != kOtherEntry ? data.toInt() : -1;
}

void AUTOCADCOLOROLE::SetSelColorIndex(int nIndex)
{
    // Numbers 1 to 7 and the allowed meta colours are always listed, so only 8 to 255 can need
    // adding first.
    if (nIndex < kColorByBlock || nIndex > kColorByLayer || (isMeta(nIndex) && !allowMeta_))
        return;
    if (GetComboIndex(nIndex) < 0)
        AddColorIndex(nIndex);
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(GetComboIndex(nIndex));
    lastSelected_ = nIndex;
}

bool AUTOCADCOLOROLE::AddColorIndex(int nIndex)
{
    // A number already listed, including 1 to 7, answers true without a second entry.
    if (nIndex < 1 || nIndex > 255)
        return false;
    if (GetComboIndex(nIndex) < 0) {
        userColors_.append(nIndex);
        rebuild(GetSelColorIndex());
    }
    return true;
}

void AUTOCADCOLOROLE::SetByLayerColor(const QColor &color)
{
    byLayer_ = color;
    rebuild(GetSelColorIndex());
}

void AUTOCADCOLOROLE::SetByBlockColor(const QColor &color)
{
    byBlock_ = color;
    rebuild(GetSelColorIndex());
}

bool AUTOCADCOLOROLE::SetColorDialog(int &nColor, bool bAllowMetaColor, int nCurLayerColor)
{
    // chosen is captured by reference and set by the clicked button before accept. Closing the
    // window or pressing Abbrechen therefore leaves it at -1 and nColor untouched.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Farbe wählen"));
    auto *outer = new QVBoxLayout(&dialog);
    int chosen = -1;
    auto addButton = [&](QGridLayout *grid, int index, int row, int column) {
        auto *button = new QToolButton(&dialog);
        button->setObjectName(QStringLiteral("ACI%1").arg(index));
        button->setToolTip(colorName(index));
        // The VonLayer button shows the swatch of the nCurLayerColor argument, not of
        // curLayerColor_.
        const int shown = index == kColorByLayer ? nCurLayerColor : index;
        button->setIcon(swatch(index == kColorByBlock ? swatchColor(kColorByBlock) : swatchColor(shown)));
        button->setAutoRaise(true);
        grid->addWidget(button, row, column);
        connect(button, &QToolButton::clicked, &dialog, [&chosen, &dialog, index] {
            chosen = index;
            dialog.accept();
        });
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(1);
    for (int index = 1; index <= 255; ++index)
        addButton(grid, index, (index - 1) / 24, (index - 1) % 24);
    outer->addLayout(grid);
    if (bAllowMetaColor) {
        auto *meta = new QGridLayout;
        addButton(meta, kColorByLayer, 0, 0);
        addButton(meta, kColorByBlock, 0, 1);
        outer->addLayout(meta);
    }
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), &dialog);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    outer->addWidget(cancel);
    if (platform::gui::execModal(dialog) != QDialog::Accepted || chosen < 0)
        return false;
    nColor = chosen;
    return true;
}

int AUTOCADCOLOROLE::GetComboIndex(int colorIndex) const
{
    return colorIndex == kOtherEntry ? -1 : combo_->findData(colorIndex);
}

void AUTOCADCOLOROLE::AboutDisplay(bool flag)
{
    if (flag)
        AboutBox();
}

void AUTOCADCOLOROLE::AboutBox()
{
    platform::infoBox(QStringLiteral("Farbauswahl"),
                      QStringLiteral("Farbauswahl für CAD-Farbnummern (1 bis 255, VonBlock, VonLayer)"), this);
}

QColor AUTOCADCOLOROLE::RGB_Equivalent(int nIndex) const
{
    // When no colour was set for them, VonLayer falls back to the current layer's number and
    // VonBlock to 7.
    if (nIndex == kColorByLayer)
        return byLayer_.isValid() ? byLayer_ : RGB_Equivalent(curLayerColor_);
    if (nIndex == kColorByBlock)
        return byBlock_.isValid() ? byBlock_ : RGB_Equivalent(7);
    return changed_.value(nIndex, aciColor(nIndex));
}

int AUTOCADCOLOROLE::ACI_Equivalent(const QColor &color) const
{
    // Squared RGB distance over all 255 numbers. Strict < keeps the lower number on ties, so (250,
    // 0, 0) gets 1 rather than 10, both at distance 25.
    int best = -1;
    long bestDistance = 0;
    for (int index = 1; index <= 255; ++index) {
        const QColor c = RGB_Equivalent(index);
        const long dr = c.red() - color.red(), dg = c.green() - color.green(), db = c.blue() - color.blue();
        const long distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

void AUTOCADCOLOROLE::SetACIColor(int nIndex, const QColor &color)
{
    if (nIndex < 1 || nIndex > 255 || !color.isValid())
        return;
    changed_.insert(nIndex, color);
    rebuild(GetSelColorIndex());
}

void AUTOCADCOLOROLE::SetNumberOfUserColor(int n)
{
    // Only shrinks: an n equal to or above the current count changes nothing.
    if (n < 0 || n >= userColors_.size())
        return;
    userColors_.resize(n);
    rebuild(GetSelColorIndex());
}

void AUTOCADCOLOROLE::SetCurLayerColor(int nIndex)
{
    curLayerColor_ = nIndex;
    rebuild(GetSelColorIndex());
}

void AUTOCADCOLOROLE::SetAllowMetaColor(bool allow)
{
    allowMeta_ = allow;
    rebuild(GetSelColorIndex());
}

void AUTOCADCOLOROLE::SetBackgroundColor(const QColor &color)
{
    if (!color.isValid())
        return;
    background_ = color;
    QPalette p = combo_->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    combo_->setPalette(p);
    // Rebuilt because swatchColor's choice of black or white depends on background_.
    rebuild(GetSelColorIndex());
}

QColor AUTOCADCOLOROLE::swatchColor(int nIndex) const
{
    // Colour 7, and each meta colour whose fallback ends at 7, is drawn black on a background with
    // lightness above 127 and white otherwise.
    if (nIndex == 7 || (nIndex == kColorByBlock && !byBlock_.isValid()) ||
        (nIndex == kColorByLayer && !byLayer_.isValid() && curLayerColor_ == 7))
        return background_.lightness() > 127 ? QColor(Qt::black) : QColor(Qt::white);
    return RGB_Equivalent(nIndex);
}

void AUTOCADCOLOROLE::userActivated(int position)
{
    const int index = combo_->itemData(position).toInt();
    if (index != kOtherEntry) {
        lastSelected_ = index;
        fireEvent("ONSELCHANGE");
        return;
    }
    // The dialog starts from the last real selection. On cancel that entry is restored, since the
    // combo would otherwise keep the palette entry selected.
    int chosen = lastSelected_;
    const bool picked = SetColorDialog(chosen, allowMeta_, curLayerColor_);
    if (!picked) {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(GetComboIndex(lastSelected_));
        return;
    }
    // SetSelColorIndex adds the number as a user colour when needed and reports nothing itself, so
    // this event, gated by fireOnOther_, is the only report.
    SetSelColorIndex(chosen);
    if (fireOnOther_)
        fireEvent("ONSELCHANGE");
}

}  // namespace vandrel
