#pragma once
// The system's list view: sorts its items by the column that the user
// clicked last, which it reads from the window holding it (symLVClicked),
// keeps the column captions so that sort markers can move between columns,
// and fits the column widths to their contents.

#include "platform/gui/listview.h"

#include <QStringList>

namespace vexaclas {

using platform::Symbol;
using platform::Value;

// A window that tells its list views which column to sort by.
class LVClickedSource {
public:
    virtual ~LVClickedSource() = default;
    virtual Symbol symLVClicked() const = 0;
};

class MyListView : public platform::gui::ListView {
    Q_OBJECT
public:
    explicit MyListView(QWidget *parent = nullptr);

    // Stores the caption of every column, first to last.
    MyListView &SaveCaption();
    // Puts the stored captions back (as many columns as were stored).
    MyListView &RestoreCaption();
    const QStringList &SavedCaptions() const { return captions_; }

    // The comparison: by the owner's clicked column; greater values first
    // unless the sort style has kSortDescending. Empty values and an owner
    // without a clicked column compare as equal.
    int SortLV(const platform::gui::ListViewItem &a, const platform::gui::ListViewItem &b) const;
    // Sorts with SortLV. An owner without symLVClicked gets one warning and
    // the items keep their order.
    void SortItems() override;

    // What a click on a column header does once the owner has stored the
    // column as its symLVClicked: sort by the style as it is, then flip the
    // style bits and mark the column's caption with " >" or " <".
    MyListView &SortAndMark(Symbol column);

    // Fits every column to the wider of its header and its widest item.
    MyListView &AutoSize();

private:
    const LVClickedSource *sortSource() const;

    QStringList captions_;
};

// Order of two values of one kind: numbers by size, dates in time order,
// texts by their cp1252 bytes, FALSE before TRUE. Values of different kinds
// go by their type letter.
int compareValues(const Value &a, const Value &b);

}  // namespace vexaclas
