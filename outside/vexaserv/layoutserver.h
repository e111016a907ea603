#pragma once
// Generated layout servers: a server class that carries its table's field
// descriptions (FIELDDESC) and index files (INDEXLIST) and opens itself by
// the generated pattern: arguments into the instance variables, PreInit,
// open CNAME in CDBFPATH, the label, then (when the table opened) every
// described field bound by name, every listed index file opened, NORDER
// selected and the first record; PostInit last.

#include "outside/vexaserv/servers.h"
#include "platform/data/fieldspec.h"

#include <memory>
#include <vector>

namespace outside::vexaserv {

using platform::data::FIELDSPEC;
using platform::data::HyperLabel;

// Declares a field-specification class of a generated layout: a FIELDSPEC
// whose constructor (defined with the layout) sets its label and type.
#define VEXASERV_FIELDSPEC_CLASS(cls)                                                                                \
    class cls final : public outside::vexaserv::FIELDSPEC {                                                          \
    public:                                                                                                          \
        cls();                                                                                                       \
        platform::Symbol className() const override { return platform::Symbol(#cls); }                              \
    };

// {field symbol, field name, specification}
struct FieldDescRow {
    Symbol symbol;
    QString name;
    std::shared_ptr<FIELDSPEC> spec;
};

// {index file, folder (empty: CDBFPATH), orders {name, key}}
struct IndexListRow {
    struct OrderRow {
        QString name;
        QString key;
    };
    QString file;
    QString folder;
    std::vector<OrderRow> orders;
};

class LayoutServer : public MyServer {
public:
    // A bound field: the table field at pos seen through the row's symbol.
    struct DataField {
        Symbol symbol;
        int pos = 0;
        std::shared_ptr<FIELDSPEC> spec;
    };

    virtual std::vector<FieldDescRow> FIELDDESC() const = 0;
    virtual std::vector<IndexListRow> INDEXLIST() const = 0;

    // The generated Init. A text file replaces CNAME, a logic shared
    // LSHAREDMODE (without one a LSHAREDMODE that holds no logic becomes the
    // program's share default), a logic readOnly LREADONLYMODE, a text or
    // array driver XDRIVER.
    bool InitLayout(const Value &file = {}, const Value &shared = {}, const Value &readOnly = {},
                    const Value &driver = {});

    // The field bound under symbol in the current record; nil for a name
    // the layout does not bind.
    Value Access(Symbol field) const;
    bool Assign(Symbol field, const Value &value);
    const std::vector<DataField> &DataFields() const { return dataFields_; }
    const HyperLabel &label() const { return label_; }

    // Instance variables of the generated class.
    QString CDBFPATH;
    QString CNAME;
    Value XDRIVER;
    bool LREADONLYMODE = false;
    Value LSHAREDMODE;
    int NORDER = 0;

protected:
    virtual void PreInit() {}
    virtual void PostInit() {}
    void setLabel(HyperLabel label) { label_ = std::move(label); }

private:
    const DataField *dataField(Symbol field) const;

    std::vector<DataField> dataFields_;
    HyperLabel label_;
};

}  // namespace outside::vexaserv
