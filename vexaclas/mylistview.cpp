#include "mylistview.h"

#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/window.h"

namespace vexaclas {

using platform::gui::ListViewItem;

int compareValues(const Value &a, const Value &b)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumeric() && b.isNumeric())
        return sign(a.toNumber(), b.toNumber());
    if (a.type() != b.type())
        return sign(a.typeLetter(), b.typeLetter());
    switch (a.type()) {
    case platform::ValueType::String:
    case platform::ValueType::Symbol:
        return sign(platform::CompareCp1252(a.toString(), b.toString()), 0);
    case platform::ValueType::Date: {
        const QDate x = a.toDate().date, y = b.toDate().date;  // the empty date first
        return x.isValid() == y.isValid() ? sign(x, y) : (x.isValid() ? 1 : -1);
    }
    case platform::ValueType::Logic:
        return sign(a.toLogic(), b.toLogic());
    default:
        return 0;
    }
}

MyListView::MyListView(QWidget *parent) : ListView(parent)
{
    EnableSort([this](const ListViewItem &a, const ListViewItem &b) { return SortLV(a, b); });
}

MyListView &MyListView::SaveCaption()
{
    captions_.clear();
    for (int i = 1; i <= ColumnCount(); ++i)
        captions_ << GetColumn(i)->Caption();
    return *this;
}

MyListView &MyListView::RestoreCaption()
{
    for (int i = 1; i <= captions_.size(); ++i)
        if (platform::gui::ListViewColumn *c = GetColumn(i))
            c->SetCaption(captions_[i - 1]);
    return *this;
}

const LVClickedSource *MyListView::sortSource() const
{
    return dynamic_cast<const LVClickedSource *>(platform::gui::Window::of(this));
}

int MyListView::SortLV(const ListViewItem &a, const ListViewItem &b) const
{
    const LVClickedSource *owner = sortSource();
    if (!owner)
        return 0;
    const int d = (SortStyle() & kSortDescending) ? -1 : 1;
    const Symbol column = owner->symLVClicked();
    const Value va = a.GetValue(column);
    const Value vb = b.GetValue(column);
    if (va.isNil() || vb.isNil())
        return 0;
    const int c = compareValues(va, vb);
    return c > 0 ? -d : (c < 0 ? d : 0);
}

void MyListView::SortItems()
{
    // Checked once here rather than in every comparison, so the user sees
    // one warning instead of one per pair of items.
    if (!sortSource()) {
        platform::warningBox(QStringLiteral("Listen-Sortierung"),
                             QStringLiteral("Sortierung nicht möglich, 'symLVClicked' fehlt!"));
        return;
    }
    ListView::SortItems();
}

MyListView &MyListView::SortAndMark(Symbol column)
{
    // The sort reads the style as it is before the flip below.
    SortItems();
    int style = SortStyle();
    QString marker;
    if (style & kSortAscending) {
        style = (style & ~kSortAscending) | kSortDescending;
        marker = QStringLiteral(" <");
    } else {
        style = (style & ~kSortDescending) | kSortAscending;
        marker = QStringLiteral(" >");
    }
    SetSortStyle(style);
    RestoreCaption();
    if (platform::gui::ListViewColumn *c = GetColumn(column))
        c->SetCaption(c->Caption() + marker);
    return *this;
}

MyListView &MyListView::AutoSize()
{
    for (int i = 1; i <= ColumnCount(); ++i)
        AutoSizeColumn(i);
    return *this;
}

}  // namespace vexaclas
