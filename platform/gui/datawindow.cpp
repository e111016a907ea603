#include "datawindow.h"

#include "binding.h"
#include "browsemodel.h"
#include "controls.h"
#include "menu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <algorithm>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace platform::gui {

using data::DataServer;
using xbase::FieldList;
using data::kNotifyFileChange;
using data::kNotifyRecordChange;

namespace {
// The form keeps the size its layout was designed with as its preferred size,
// and, with its controls at fixed places, as the least it needs: smaller, it
// would cut off controls (the buttons at its bottom and right). A form with a
// Qt layout of its own says itself what it needs.
class FormSurface : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return design.isValid() ? design : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return design.isValid() && !layout() ? design : QWidget::minimumSizeHint();
    }
    QSize design;
};
}  // namespace

DataWindow::DataWindow(Window *owner, Placement placement)
    : QWidget(nullptr), Window(owner), layout_(new QVBoxLayout(this)), views_(new QStackedWidget(this)),
      form_(new FormSurface(views_)), browser_(new QTableView(views_)), model_(new BrowseModel(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(views_);
    views_->addWidget(form_);
    views_->addWidget(browser_);
    browser_->setModel(model_);
    browser_->setSelectionBehavior(QAbstractItemView::SelectRows);
    browser_->setSelectionMode(QAbstractItemView::SingleSelection);
    browser_->verticalHeader()->setDefaultSectionSize(browser_->fontMetrics().height() + 6);
    // Made before the form's controls, the hidden view would come first in the
    // focus chain and take the focus a window gives its first control.
    browser_->setFocusPolicy(Qt::NoFocus);
    connect(browser_->selectionModel(), &QItemSelectionModel::currentRowChanged, guard(),
            [this](const QModelIndex &current) {
                if (following_ || !server_ || !current.isValid())
                    return;
                const long record = model_->recordAt(current.row());
                if (record && record != server_->RecNo())
                    server_->GoTo(record);
            });
    watchSurface();
    place(placement);
}

DataWindow::~DataWindow()
{
    if (server_)
        server_->UnRegisterClient(this);
}

QWidget *DataWindow::Surface()
{
    return form_;
}

const Handlers &DataWindow::handlers() const
{
    static const Handlers table(Window::handlers(), {
                                                        VANDREL_HANDLER(DataWindow, ViewForm),
                                                        VANDREL_HANDLER(DataWindow, ViewTable),
                                                        VANDREL_HANDLER(DataWindow, GoTop),
                                                        VANDREL_HANDLER(DataWindow, GoBottom),
                                                        VANDREL_HANDLER(DataWindow, SkipNext),
                                                        VANDREL_HANDLER(DataWindow, SkipPrevious),
                                                        VANDREL_HANDLER(DataWindow, EndWindow),
                                                    });
    return table;
}

bool DataWindow::Use(DataServer *server)
{
    if (server == server_)
        return server != nullptr;
    Unlink();
    if (!server)
        return false;
    server_ = server;
    server_->RegisterClient(this);
    bind();
    model_->setServer(server_, CurrentView() == BrowseView());
    FillControls();
    followServer();
    return true;
}

bool DataWindow::Unlink()
{
    if (!server_)
        return false;
    server_->UnRegisterClient(this);
    unbind();
    server_ = nullptr;
    model_->setServer(nullptr);
    return true;
}

QString DataWindow::holderName() const
{
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (const auto *window = dynamic_cast<const Window *>(w); window && !window->Caption().isEmpty())
            return window->Caption();
    return {};
}

void DataWindow::ServerGone(DataServer *server)
{
    if (server != server_)
        return;
    unbind();
    server_ = nullptr;
    model_->setServer(nullptr);
}

Value DataWindow::FieldGet(Symbol field) const
{
    return server_ ? server_->FieldGet(field) : Value();
}

bool DataWindow::FieldPut(Symbol field, const Value &value)
{
    return server_ && server_->FieldPut(field, value);
}

Symbol DataWindow::BoundField(const QWidget *control) const
{
    auto it = bindings_.find(control);
    return it == bindings_.end() ? Symbol() : it->field;
}

void DataWindow::bind()
{
    unbind();
    if (!server_)
        return;
    const FieldList &fields = server_->Fields();
    for (QWidget *c : Controls()) {
        const Symbol name(c->objectName());
        const int i = server_->FieldIndex(name);
        if (i < 0)
            continue;
        bindings_.insert(c, {name, fields[size_t(i)]});
        if (auto *edit = qobject_cast<SingleLineEdit *>(c))
            edit->SetFieldSpec(fields[size_t(i)]);
    }
}

void DataWindow::unbind()
{
    for (QWidget *c : Controls())
        if (auto *edit = qobject_cast<SingleLineEdit *>(c); edit && bindings_.contains(c))
            edit->ClearFieldSpec();
    bindings_.clear();
}

void DataWindow::FillControls()
{
    if (!server_)
        return;
    FillGuard quiet(*this);
    for (QWidget *c : Controls()) {
        auto it = bindings_.find(c);
        if (it != bindings_.end())
            showValue(c, it->def, server_->FieldGet(it->field));
    }
}

bool DataWindow::AutoLayout()
{
    if (!server_ || !Controls().isEmpty() || server_->Fields().empty())
        return false;
    const FieldList &fields = server_->Fields();
    // Long tables fill two columns of label and control.
    const int perColumn = fields.size() > 12 ? int((fields.size() + 1) / 2) : int(fields.size());
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const int charWidth = page->fontMetrics().averageCharWidth();
    for (int i = 0; i < int(fields.size()); ++i) {
        const xbase::FieldDef &def = fields[size_t(i)];
        QWidget *control;
        if (def.type == 'L') {
            control = new QCheckBox(page);
        } else if (def.type == 'M') {
            auto *memo = new QPlainTextEdit(page);
            memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 10);
            control = memo;
        } else {
            auto *edit = new SingleLineEdit(page);
            const int width = def.type == 'D' ? 10 : std::clamp(def.length + 1, 4, 40);
            edit->setMaximumWidth(charWidth * width + 16);
            control = edit;
        }
        control->setObjectName(def.name);
        auto *label = new QLabel(def.name + QLatin1Char(':'), page);
        label->setBuddy(control);
        const int row = i % perColumn, column = (i / perColumn) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(perColumn, 1);
    auto *scroll = new QScrollArea(form_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The form's first size is what it was designed with: all of it, up to
    // what fits a usual screen.
    form_->resize(page->sizeHint().boundedTo(QSize(960, 640)) + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0));
    ControlsCreated();
    return true;
}

void DataWindow::controlEdited(QWidget *control)
{
    auto it = bindings_.find(control);
    if (it == bindings_.end() || !server_)
        return;
    if (const std::optional<Value> v = controlValue(control, it->def))
        if (server_->FieldPut(it->field, *v))
            model_->refreshRows();
}

void DataWindow::Notify(int code, const Value &)
{
    switch (code) {
    case kNotifyFileChange:
        if (CurrentView() == BrowseView())
            model_->reload();
        else
            model_->invalidate();
        [[fallthrough]];
    case kNotifyRecordChange:
        FillControls();
        model_->refreshRows();
        followServer();
        break;
    default:
        break;
    }
}

void DataWindow::followServer()
{
    if (!server_)
        return;
    following_ = true;
    const int row = model_->rowOf(server_->RecNo());
    if (row < 0) {
        browser_->selectionModel()->clearSelection();
    } else {
        const int column = std::max(0, browser_->currentIndex().column());
        browser_->selectionModel()->setCurrentIndex(model_->index(row, column),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = false;
}

Symbol DataWindow::FormView()
{
    static const Symbol s("FORMVIEW");
    return s;
}

Symbol DataWindow::BrowseView()
{
    static const Symbol s("BROWSEVIEW");
    return s;
}

void DataWindow::ViewAs(Symbol view)
{
    if (view == BrowseView()) {
        model_->reloadIfStale();
        browser_->setFocusPolicy(Qt::StrongFocus);
        views_->setCurrentWidget(browser_);
        followServer();
    } else if (view == FormView()) {
        views_->setCurrentWidget(form_);
        browser_->setFocusPolicy(Qt::NoFocus);
        FillControls();
    }
}

Symbol DataWindow::CurrentView() const
{
    return views_->currentWidget() == browser_ ? BrowseView() : FormView();
}

void DataWindow::GoTop()
{
    if (server_)
        server_->GoTop();
}

void DataWindow::GoBottom()
{
    if (server_)
        server_->GoBottom();
}

void DataWindow::SkipNext()
{
    if (!server_)
        return;
    server_->Skip(1);
    if (server_->EoF())
        server_->GoBottom();
}

void DataWindow::SkipPrevious()
{
    if (!server_)
        return;
    server_->Skip(-1);
    if (server_->BoF())
        server_->GoTop();
}

int DataWindow::ToolBarHeight() const
{
    if (!toolBar_)
        return 0;
    return toolBar_->isVisible() ? toolBar_->height() : toolBar_->sizeHint().height();
}

bool DataWindow::event(QEvent *event)
{
    if (handleEvent(event))
        return true;
    return QWidget::event(event);
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    handleClose(event);
}

void DataWindow::Destroy()
{
    Unlink();
    Window::Destroy();
}

void DataWindow::controlsChanged()
{
    if (!designSized_ && !form_->size().isEmpty()) {
        designSized_ = true;
        static_cast<FormSurface *>(form_)->design = form_->size();
        adjustSize();
        if (mdiFrame())
            mdiFrame()->adjustSize();
    }
    if (Caption().isEmpty())
        SetCaption(form_->windowTitle());
    if (server_) {
        bind();
        FillControls();
    }
}

void DataWindow::installMenu(Menu *menu)
{
    // The old bars go later: the command that swaps them may have been
    // chosen from one of them.
    for (QWidget *old : {layout_->menuBar(), static_cast<QWidget *>(toolBar_)}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    toolBar_ = nullptr;
    layout_->setMenuBar(menu->CreateMenuBar(this));
    if (menu->HasToolBar()) {
        toolBar_ = menu->CreateToolBar(this);
        layout_->insertWidget(0, toolBar_);
    }
}

}  // namespace platform::gui
