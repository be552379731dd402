/*
 * Builds the desktop canvas screen and keeps it in step with one PuzzleController. The screen has
 * a title bar with a cartridge drop-down, a sidebar with the menu and the library, and a scrolling
 * main column. The column holds the custom-entry fields with completion, the positive and negative
 * piece lanes, the toy box, gacha settings, a save button, and the two generated-prompt views with
 * a send button. Each PuzzleController::changed signal runs refresh, which pushes controller state
 * into every widget. User actions call controller methods and report through Notice. Dialog
 * callbacks hold a QPointer to the view, so they do nothing once the view is gone.
 */
#include "desktop/canvas/puzzle_view_desktop.h"

#include "core/controllers/canvas_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "core/utils/prompt_sender.h"
#include "desktop/canvas/canvas_dialogs.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/completion_model.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/piece_edit_dialog.h"
#include "desktop/canvas/prompt_view.h"
#include "desktop/canvas/toy_box_strip.h"
#include "desktop/dialogs/copy_notice.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/style/icons.h"
#include "desktop/style/kept_label.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/menu_button.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/side_drawer.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/widgets/undo_controls.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A flat push button drawn at reduced opacity while disabled. An opacity effect would do the same
// but renders the button through an off-screen pixmap on every repaint of the canvas around it.
class FadingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Setting the opacity it already has triggers no repaint, so refresh can call it on every
    // change without cost.
    void setOpacity(double opacity)
    {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The button is drawn through the style like a normal push button, with the painter's
        // opacity applied to the whole control.
        QStylePainter painter(this);
        painter.setOpacity(m_opacity);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    double m_opacity = 1.0;
};

// The order of this list is the index order of the cartridge drop-down. Ids and indices are
// matched with indexOf in both directions.
const QStringList kCartridges = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

QLabel* heading(const QString& text, int pixelSize, QWidget* parent)
{
    // Measured and drawn from one layout: the emoji of some headings decode their bitmap each time
    // their text is shaped.
    auto* label = new KeptLabel(text, parent);
    // The pixel size is applied again on each scale change, so headings follow the UI scale.
    onScale(label, [label, pixelSize] {
        QFont f = label->font();
        f.setPixelSize(textPx(pixelSize));
        f.setBold(true);
        label->setFont(f);
    });
    return label;
}

QFrame* line(Qt::Orientation orientation, QWidget* parent)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    // The divider colour is read from the current theme and applied again whenever the look
    // changes.
    onLook(l, [l] {
        l->setStyleSheet(QStringLiteral("color: %1;").arg(argb(currentTheme().divider).name(QColor::HexArgb)));
    });
    return l;
}

} // namespace

PuzzleViewDesktop::PuzzleViewDesktop(PuzzleController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("puzzleViewDesktop"));
    // The sender is made before build so that every part is ready when the first refresh runs.
    m_sender = new PromptSender(m_controller.storage(), this);
    build();
    auto* find = new QShortcut(QKeySequence::Find, this);
    // Ctrl+F and the platform's Find key work from any widget inside this view, not only when the
    // view itself has focus.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, m_sidebar, &CanvasSidebar::focusSearch);
    connect(&m_controller, &PuzzleController::changed, this, &PuzzleViewDesktop::refresh);
    // These connections use m_sidebar and m_undo, so they must come after build has created them.
    connect(&m_controller.canvasUndo(), &CanvasUndo::destructiveStepRecorded, m_undo, &UndoControls::offerUndo);
    // This first refresh fills the cartridge names, the lanes and the prompt views, which build
    // leaves empty.
    refresh();
}

void PuzzleViewDesktop::build()
{
    // buildTitleBar runs here, before the drawer below looks up its button by object name.
    QHBoxLayout* body = titledScreenRow(this, buildTitleBar());
    QWidget* side = buildSidebar();
    QFrame* divider = line(Qt::Vertical, this);
    body->addWidget(side);
    body->addWidget(divider);

    // The main column scrolls as a whole when the window is shorter than its parts need.
    // Its parts are made inside it: a part made elsewhere and moved in is styled a second time.
    QScrollArea* columnScroll = fitScroll(new QWidget, this, QStringLiteral("canvasColumnScroll"));
    QWidget* main = columnScroll->widget();
    main->setObjectName(QStringLiteral("canvasColumn"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(scaled(8), 0, scaled(8), scaled(8));
    column->setSpacing(scaled(6));
    column->addWidget(buildToolbar(main));
    column->addWidget(buildEntry(main));

    // The canvas has no parent until setWidget, which hands it to the scroll area.
    m_canvas = new PieceCanvas(m_controller);
    m_canvasScroll = new QScrollArea(main);
    m_canvasScroll->setObjectName(QStringLiteral("canvasScroll"));
    m_canvasScroll->setWidgetResizable(true);
    m_canvasScroll->setFrameShape(QFrame::NoFrame);
    m_canvasScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvasScroll->setWidget(m_canvas);
    // In a short window the column scrolls rather than squeeze the canvas below a row of pieces; at
    // 1024 x 700 the canvas takes what the parts below leave, and the send button is in view.
    onScale(m_canvasScroll, [this] { m_canvasScroll->setMinimumHeight(scaled(100)); });
    column->addWidget(m_canvasScroll, 1);
    column->addWidget(buildNegativeLane(main));
    // Both lanes open the same edit dialog, and pieces are found by id whichever lane they are in.
    for (PieceCanvas* lane : {m_canvas, m_negativeCanvas})
        connect(lane, &PieceCanvas::editRequested, this, &PuzzleViewDesktop::editPiece);

    m_toyBox = new ToyBoxStrip(m_controller, main);
    onScale(m_toyBox, [this] { m_toyBox->setFixedHeight(scaled(104)); });
    column->addWidget(m_toyBox);
    column->addWidget(buildGacha(main));

    auto* save = new QPushButton(QStringLiteral("アトリエへ保存"), main);
    Icons::bind(save, QStringLiteral("create_new_folder"), Icons::Tone::onPrimary, scaled(20));
    save->setObjectName(QStringLiteral("saveAsWorkButton"));
    save->setProperty("raised", true);
    onScale(save, [save] {
        save->setMaximumWidth(scaled(400));
        save->setMinimumHeight(scaled(40));
    });
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(save, &QPushButton::clicked, this, &PuzzleViewDesktop::_saveAsWork);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(save, 4);
    saveRow->addStretch(1);
    column->addLayout(saveRow);
    column->addWidget(line(Qt::Horizontal, main));
    column->addWidget(buildPromptArea(main));
    body->addWidget(columnScroll, 1);
    // A narrow window keeps its width for the parts rather than for the margins.
    onNarrow(
        main, [] { return scaled(kStackBelow); },
        [column](bool narrow) {
            const int side = scaled(narrow ? 4 : 8);
            column->setContentsMargins(side, 0, side, scaled(8));
        });

    // Narrow windows give the canvas the whole width; the sidebar slides in over it on demand.
    auto* drawer = new SideDrawer(this, body, side, divider, findChild<QToolButton*>(QStringLiteral("drawerButton")),
                                  kDrawerBelowWidth);
    // Each navigation from the sidebar menu closes the drawer, so the drawer is not still open
    // over the canvas when the user returns.
    for (auto signal : {&PuzzleViewDesktop::openAtelierRequested, &PuzzleViewDesktop::openPromptLabRequested,
                        &PuzzleViewDesktop::openOptionsRequested})
        connect(this, signal, drawer, [drawer] { drawer->setOpen(false); });
}

QWidget* PuzzleViewDesktop::buildTitleBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    onScale(bar, [bar] { bar->setFixedHeight(scaled(56)); });
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(scaled(16), 0, scaled(16), 0);
    row->setSpacing(scaled(16));
    auto* drawerButton = new QToolButton(bar);
    drawerButton->setObjectName(QStringLiteral("drawerButton"));
    drawerButton->setToolTip(QStringLiteral("メニュー"));
    drawerButton->setAutoRaise(true);
    Icons::bind(drawerButton, QStringLiteral("menu"), Icons::Tone::onPrimary, scaled(24));
    row->addWidget(drawerButton);
    auto* title = heading(QStringLiteral("ルミヴォクス"), 20, bar);
    title->setObjectName(QStringLiteral("appTitle"));
    row->addWidget(title);
    m_cartridges = new QComboBox(bar);
    m_cartridges->setObjectName(QStringLiteral("cartridgeSelector"));
    // Items start with no text, keeping only the id as data. refresh fills in the names.
    for (const QString& id : kCartridges)
        m_cartridges->addItem(QString(), id);
    row->addWidget(m_cartridges);
    row->addStretch(1);
    connect(m_cartridges, &QComboBox::activated, this, [this](int index) {
        const QString id = m_cartridges->itemData(index).toString();
        // The drop-down shows the current cartridge until the move is confirmed and done.
        m_cartridges->setCurrentIndex(int(kCartridges.indexOf(m_controller.cartridgeId())));
        _confirmCartridgeSwitch(id);
    });
    return bar;
}

QWidget* PuzzleViewDesktop::buildSidebar()
{
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("sidebar"));
    onScale(side, [side] { side->setFixedWidth(scaled(250)); });
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, scaled(8), 0, 0);
    layout->setSpacing(scaled(4));
    auto* menu = heading(QStringLiteral("メニュー"), 14, side);
    menu->setContentsMargins(scaled(12), 0, 0, 0);
    layout->addWidget(menu);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(scaled(4), 0, scaled(4), 0);
    struct Entry {
        const char* icon;
        const char* label;
        const char* name;
        void (PuzzleViewDesktop::*signal)();
    };
    // Each entry pairs a menu button with the signal it emits. The main window reacts to these
    // signals.
    for (const Entry& e : {Entry{"palette", "アトリエ", "menuAtelier", &PuzzleViewDesktop::openAtelierRequested},
                           Entry{"biotech", "ラボ", "menuLab", &PuzzleViewDesktop::openPromptLabRequested},
                           Entry{"settings", "オプション", "menuOptions", &PuzzleViewDesktop::openOptionsRequested}}) {
        auto* b = new MenuButton(QString::fromUtf8(e.icon), QString::fromUtf8(e.label), side);
        b->setObjectName(QLatin1String(e.name));
        connect(b, &MenuButton::clicked, this, e.signal);
        buttons->addWidget(b, 1);
    }
    layout->addLayout(buttons);
    m_sidebar = new CanvasSidebar(m_controller, side);
    layout->addWidget(m_sidebar, 1);
    // A tag chosen in the library goes through addFromLibrary, so it can be placed after the
    // selected piece.
    connect(m_sidebar, &CanvasSidebar::tagActivated, this, &PuzzleViewDesktop::addFromLibrary);
    return side;
}

QWidget* PuzzleViewDesktop::buildToolbar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("canvasToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, scaled(6), 0, 0);
    row->setSpacing(scaled(8));
    auto* title = heading(QStringLiteral("🧩 ピースキャンバス"), 16, bar);
    row->addWidget(title);
    // Both batch buttons are FadingButton, because setFaded casts to that type.
    m_batchLock = new FadingButton(bar);
    m_batchLock->setObjectName(QStringLiteral("batchLockButton"));
    m_batchDelete = new FadingButton(bar);
    setBatchLabel(m_batchDelete, QStringLiteral("一括消去"));
    Icons::bind(m_batchDelete, QStringLiteral("delete_sweep"), Icons::Tone::text, scaled(18));
    m_batchDelete->setObjectName(QStringLiteral("batchDeleteButton"));
    for (QPushButton* b : {m_batchLock, m_batchDelete}) {
        b->setFlat(true);
        row->addWidget(b);
    }
    connect(m_batchLock, &QPushButton::clicked, this, &PuzzleViewDesktop::_handleBatchLock);
    connect(m_batchDelete, &QPushButton::clicked, this, &PuzzleViewDesktop::_handleBatchDelete);
    row->addStretch(1);
    CanvasUndo& undo = m_controller.canvasUndo();
    // The undo and redo lambdas capture the controller's CanvasUndo by reference.
    m_undo = new UndoControls(
        undo.stack(), [&undo] { return undo.undo(); }, [&undo] { return undo.redo(); }, this);
    row->addWidget(m_undo->undoButton());
    row->addWidget(m_undo->redoButton());
    m_clear = new QToolButton(bar);
    m_clear->setObjectName(QStringLiteral("allClearButton"));
    Icons::bind(m_clear, QStringLiteral("delete_forever"), Icons::Tone::fixed, scaled(24), argb(Colors::red));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("全消去"));
    connect(m_clear, &QToolButton::clicked, this, &PuzzleViewDesktop::_handleAllClear);
    row->addWidget(m_clear);
    // A narrow canvas keeps the tools: the heading goes and the batch buttons show their icons only.
    onNarrow(
        bar, [] { return scaled(500); },
        [this, title](bool narrow) {
            // The narrow state is stored before relabelling, because setBatchLabel reads it. The
            // full text comes back from the button's "label" property.
            m_narrowToolbar = narrow;
            title->setVisible(!narrow);
            for (QPushButton* b : {m_batchLock, m_batchDelete})
                setBatchLabel(b, b->property("label").toString());
        });
    return bar;
}

QWidget* PuzzleViewDesktop::buildEntry(QWidget* parent)
{
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("customEntry"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(8));
    auto field = [&](const QString& label, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(scaled(2));
        auto* caption = new QLabel(label, entry);
        onScale(caption, [caption] {
            QFont f = caption->font();
            f.setPixelSize(textPx(11));
            caption->setFont(f);
        });
        auto* edit = new QLineEdit(entry);
        edit->setObjectName(QLatin1String(name));
        onScale(edit, [edit] { edit->setMinimumHeight(scaled(32)); });
        box->addWidget(caption);
        box->addWidget(edit);
        // The caption and the field are returned as a pair so the caller can set the layout's
        // stretch and keep the field.
        return std::make_pair(box, edit);
    };
    auto [nameBox, name] = field(QStringLiteral("表示名"), "displayNameField");
    auto [spellBox, spell] = field(QStringLiteral("呪文"), "spellField");
    m_name = name;
    m_spell = spell;
    row->addLayout(nameBox, 2);
    row->addLayout(spellBox, 3);
    auto* add = new QPushButton(QStringLiteral("追加"), entry);
    Icons::bind(add, QStringLiteral("add"), Icons::Tone::onPrimary, scaled(18));
    add->setObjectName(QStringLiteral("addCustomButton"));
    add->setProperty("raised", true);
    row->addWidget(add, 0, Qt::AlignBottom);
    connect(add, &QPushButton::clicked, this, &PuzzleViewDesktop::_addCustomTag);
    for (QLineEdit* field : {m_name, m_spell})
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            // Enter on a completion reaches the field before the completer reports the choice:
            // add once the other field has been filled from it.
            const QCompleter* completer = field->completer();
            // If the popup has a highlighted row, adding waits for the completer's activated
            // handler, which fills the other field first and then adds.
            m_addOnCompletion =
                completer && completer->popup()->isVisible() && completer->popup()->currentIndex().isValid();
            if (!m_addOnCompletion)
                _addCustomTag();
        });
    m_completions = new CompletionModel(this);
    m_name->setCompleter(makeCompleter(CompletionModel::Label, m_name, m_spell));
    m_spell->setCompleter(makeCompleter(CompletionModel::Spell, m_spell, m_name));
    m_name->installEventFilter(this);
    m_spell->installEventFilter(this);
    return entry;
}

bool PuzzleViewDesktop::eventFilter(QObject* watched, QEvent* event)
{
    // Completions are only reloaded when a field gains focus, not on every controller change.
    if (event->type() == QEvent::FocusIn && (watched == m_name || watched == m_spell))
        followCompletions();
    return QWidget::eventFilter(watched, event);
}

void PuzzleViewDesktop::followCompletions()
{
    // The library revision is cached, so focusing a field reloads completions only after the
    // library has changed.
    if (m_completionRevision == m_controller.libraryRevision())
        return;
    m_completionRevision = m_controller.libraryRevision();
    m_completions->reload(m_controller);
}

QCompleter* PuzzleViewDesktop::makeCompleter(int column, QLineEdit* field, QLineEdit* other)
{
    auto* completer = new QCompleter(m_completions, field);
    completer->setObjectName(column == CompletionModel::Label ? QStringLiteral("labelCompleter")
                                                              : QStringLiteral("spellCompleter"));
    completer->setCompletionColumn(column);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matching ignores case and finds the typed text anywhere in a label or spell.
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(10);
    // Choosing a label brings its spell along, and the reverse. The index is one of the
    // completer's filtered model: map it back to the row of the library.
    const int otherColumn = column == CompletionModel::Label ? CompletionModel::Spell : CompletionModel::Label;
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), other,
            [this, completer, other, otherColumn](const QModelIndex& index) {
                // The activated index belongs to the completer's filtered model. It is mapped back
                // to the source row before the other column is read.
                const auto* proxy = qobject_cast<const QAbstractProxyModel*>(completer->completionModel());
                const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
                if (source.isValid())
                    other->setText(source.sibling(source.row(), otherColumn).data(Qt::EditRole).toString());
                // std::exchange clears the deferred-add flag before the add runs, so one Enter
                // adds exactly one piece.
                if (std::exchange(m_addOnCompletion, false))
                    _addCustomTag();
            });
    return completer;
}

QWidget* PuzzleViewDesktop::buildGacha(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("gachaStrip"));
    // As high as its heading, slider and button need: their texts stop shrinking at 11 px.
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, scaled(4), 0, scaled(4));
    row->setSpacing(scaled(12));
    auto* left = new QVBoxLayout;
    left->addWidget(heading(QStringLiteral("🎲 ガチャ設定"), 14, strip));
    auto* sliderRow = new QHBoxLayout;
    m_gacha = new QSlider(Qt::Horizontal, strip);
    m_gacha->setObjectName(QStringLiteral("gachaSlider"));
    // The gacha count is between 3 and 15, one tick per step.
    m_gacha->setRange(3, 15);
    m_gacha->setSingleStep(1);
    m_gacha->setPageStep(1);
    m_gacha->setTickPosition(QSlider::TicksBelow);
    m_gacha->setTickInterval(1);
    m_gachaValue = new QLabel(strip);
    m_gachaValue->setObjectName(QStringLiteral("gachaValue"));
    m_gachaValue->setMinimumWidth(scaled(28));
    sliderRow->addWidget(m_gacha, 1);
    sliderRow->addWidget(m_gachaValue);
    left->addLayout(sliderRow);
    row->addLayout(left, 2);
    auto* roll = new QPushButton(QStringLiteral("回す"), strip);
    Icons::bind(roll, QStringLiteral("casino"), Icons::Tone::onPrimary, scaled(22));
    roll->setObjectName(QStringLiteral("rollButton"));
    roll->setProperty("raised", true);
    onScale(roll, [roll] { roll->setFixedHeight(scaled(48)); });
    roll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(roll, 1);
    connect(m_gacha, &QSlider::valueChanged, this, [this](int value) {
        // Writing only a differing value keeps refresh's setValue from sending the count back to
        // the controller.
        if (qRound(m_controller.gachaCount()) != value)
            m_controller.updateGachaCount(value);
    });
    connect(roll, &QPushButton::clicked, &m_controller, &PuzzleController::rollGacha);
    return strip;
}

QWidget* PuzzleViewDesktop::buildNegativeLane(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("negativeLane"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled(2));
    auto* title = heading(QStringLiteral("🚫 ネガティブ"), 13, box);
    title->setToolTip(
        QStringLiteral("ここのピースはネガティブプロンプトになります。キャンバスとの間でドラッグして移せます"));
    layout->addWidget(title);
    m_negativeCanvas = new PieceCanvas(m_controller, true);
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("negativeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_negativeCanvas);
    // One row of pieces with its insets, a smaller lane than the canvas above.
    onScale(scroll, [scroll] { scroll->setFixedHeight(scaled(112)); });
    onLook(scroll, [scroll] {
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea#negativeScroll { border: 1px dashed %1; border-radius: %2px; }")
                .arg(argb(Colors::red).name())
                .arg(scaled(6)));
    });
    layout->addWidget(scroll);
    return box;
}

QWidget* PuzzleViewDesktop::buildPromptArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("promptArea"));
    // Texts stop shrinking at 11 px, so the area stops at what three lines of them and two buttons need.
    onScale(area, [area] { area->setFixedHeight(qMax(scaled(190), 150)); });
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled(4));
    layout->addWidget(heading(QStringLiteral("生成されたプロンプト:"), 14, area));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(scaled(12));
    // One field per lane, each with its own copy button.
    auto field = [&](const QString& title, const char* viewName, const char* copyName, const QString& tip,
                     void (PuzzleViewDesktop::*copySlot)()) {
        auto* column = new QVBoxLayout;
        column->setSpacing(scaled(2));
        auto* head = new QHBoxLayout;
        head->addWidget(heading(title, 12, area));
        head->addStretch(1);
        auto* copy = new QPushButton(QStringLiteral("コピー"), area);
        Icons::bind(copy, QStringLiteral("content_copy"), Icons::Tone::text, scaled(18));
        copy->setObjectName(QLatin1String(copyName));
        copy->setFlat(true);
        copy->setToolTip(tip);
        head->addWidget(copy);
        column->addLayout(head);
        auto* view = new PromptView(area);
        view->setObjectName(QLatin1String(viewName));
        // Two lines at least: the text scrolls inside, and the area keeps its height in short windows.
        onScale(view, [view] { view->setMinimumHeight(qMax(scaled(40), 2 * view->fontMetrics().lineSpacing() + 6)); });
        column->addWidget(view, 1);
        connect(copy, &QPushButton::clicked, this, copySlot);
        return std::make_pair(column, view);
    };
    auto [positiveColumn, positive] =
        field(QStringLiteral("ポジティブ"), "generatedPrompt", "copyButton",
              QStringLiteral("生成されたプロンプトをコピー（キャンバスで Ctrl+C）"), &PuzzleViewDesktop::copyPrompt);
    auto [negativeColumn, negative] =
        field(QStringLiteral("ネガティブ"), "negativePrompt", "copyNegativeButton",
              QStringLiteral("ネガティブプロンプトをコピー"), &PuzzleViewDesktop::copyNegativePrompt);
    m_prompt = positive;
    m_negativePrompt = negative;
    // The positive field gets three parts of the width and the negative field two.
    fields->addLayout(positiveColumn, 3);
    fields->addLayout(negativeColumn, 2);
    layout->addLayout(fields, 1);

    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    m_send = new QPushButton(QStringLiteral("送信"), area);
    Icons::bind(m_send, QStringLiteral("send"), Icons::Tone::onPrimary, scaled(18));
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setProperty("raised", true);
    m_send->setToolTip(QStringLiteral("両方のプロンプトを送信先へ送ります（オプション → 外部送信の設定）"));
    sendRow->addWidget(m_send);
    layout->addLayout(sendRow);
    // Sending is guarded in sendPrompt, which disables the button until the sender answers.
    connect(m_send, &QPushButton::clicked, this, &PuzzleViewDesktop::sendPrompt);
    return area;
}

void PuzzleViewDesktop::setBatchLabel(QPushButton* button, const QString& label)
{
    // The full label is kept in a property, so switching back from narrow can restore the text
    // after it was hidden.
    button->setProperty("label", label);
    // In a narrow toolbar the text moves to the tooltip, so the icon-only button still names its
    // action.
    button->setText(m_narrowToolbar ? QString() : label);
    button->setToolTip(m_narrowToolbar ? label : QString());
}

void PuzzleViewDesktop::setFaded(QPushButton* button, bool enabled)
{
    button->setEnabled(enabled);
    // Disabled buttons are drawn at 10% opacity. The cast holds only for the FadingButton
    // instances made in buildToolbar.
    static_cast<FadingButton*>(button)->setOpacity(enabled ? 1.0 : 0.1);
}

QString PuzzleViewDesktop::cartridgeLabel(const QString& id) const
{
    // A cartridge without a name in the global settings is shown as "Cartridge " followed by its
    // id.
    return m_controller.globalSettings().nameOf(id).value_or(QStringLiteral("Cartridge ") + id);
}

void PuzzleViewDesktop::refresh()
{
    for (int i = 0; i < kCartridges.size(); ++i)
        m_cartridges->setItemText(i, cartridgeLabel(kCartridges[i]));
    // The names change in the options and with a cartridge's load: from the first refresh after
    // the one at construction on, the width follows them. Until then the drop-down is sized when
    // first shown, the same way; following the names builds its popup, which the first frame does
    // not need.
    if (m_refreshedOnce)
        m_cartridges->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_refreshedOnce = true;
    m_cartridges->setCurrentIndex(int(kCartridges.indexOf(m_controller.cartridgeId())));

    int selected = 0;
    bool anyLocked = false, anyUnlocked = false;
    // Only pieces in the selection are counted, noting whether any is locked and whether any is
    // unlocked.
    for (const PiecePtr& p : m_controller.pieces()) {
        if (!m_controller.selectedIds().contains(p->id))
            continue;
        ++selected;
        (p->isLocked ? anyLocked : anyUnlocked) = true;
    }
    // The optional starts empty, so the first refresh always sets the label. After that, the label
    // and icon change only when anyLocked flips.
    if (m_batchLockUnlocks != std::optional<bool>(anyLocked)) {
        m_batchLockUnlocks = anyLocked;
        if (anyLocked) {
            setBatchLabel(m_batchLock, QStringLiteral("一括解除"));
            Icons::bind(m_batchLock, QStringLiteral("lock_open"), Icons::Tone::fixed, scaled(18), QColor(0xFFFF8F00));
        } else {
            setBatchLabel(m_batchLock, QStringLiteral("一括ロック"));
            Icons::bind(m_batchLock, QStringLiteral("lock"), Icons::Tone::fixed, scaled(18), QColor(0xFFC62828));
        }
    }
    // Locking needs any selection. Deleting needs at least one unlocked piece selected. For
    // example, two selected pieces that are both locked give "一括解除" with delete faded.
    setFaded(m_batchLock, selected > 0);
    setFaded(m_batchDelete, selected > 0 && anyUnlocked);

    m_sidebar->refresh();
    // A field being typed in follows at once; the others catch up when they take the focus.
    if (m_name->hasFocus() || m_spell->hasFocus())
        followCompletions();
    m_canvas->refresh();
    m_negativeCanvas->refresh();
    m_toyBox->refresh();
    const int count = qRound(m_controller.gachaCount());
    if (m_gacha->value() != count) {
        // The signal is blocked so that setting the slider from the controller does not call
        // updateGachaCount again.
        const QSignalBlocker block(m_gacha);
        m_gacha->setValue(count);
    }
    m_gachaValue->setText(QString::number(count));
    m_prompt->setText(m_controller.generatedPrompt());
    m_negativePrompt->setText(m_controller.negativePrompt());
}

void PuzzleViewDesktop::_addCustomTag()
{
    const QString spell = m_spell->text().trimmed();
    const QString name = m_name->text().trimmed();
    // A piece needs a spell. An empty label falls back to the spell.
    if (spell.isEmpty())
        return;
    // The id is "custom_" followed by the clock's microsecond text, so two pieces added in the
    // same second still get different ids.
    m_controller.addTag(makePiece({QStringLiteral("custom_") + Clock::microsText(), name.isEmpty() ? spell : name,
                                   spell, Colors::grey, false, 0, QStringLiteral("A"), Clock::LocalTime::now()}));
    // The fields are cleared only after the controller has taken the piece, so an empty spell
    // leaves the user's text in place.
    m_name->clear();
    m_spell->clear();
}

void PuzzleViewDesktop::addFromLibrary(const PiecePtr& piece)
{
    if (!piece)
        return;
    std::optional<int> position;
    const QSet<QString>& selected = m_controller.selectedIds();
    // Inserting after a piece only applies with exactly one piece selected. With none or several,
    // the piece is added with no position.
    if (selected.size() == 1) {
        // After the selected piece when it stands in the lane the material goes to.
        const QList<PiecePtr> pieces = m_controller.lane(piece->isNegative);
        // The position is one past the selected piece's index in the target lane. For example, in
        // lane [a, b, c] with b selected, the new piece goes in at 2. A selection in the other
        // lane leaves the position empty.
        for (int i = 0; i < pieces.size(); ++i)
            if (selected.contains(pieces[i]->id))
                position = i + 1;
    }
    m_controller.addTag(piece, position);
    // The next material follows this one rather than landing before it.
    if (position)
        m_controller.setSelection({piece->id});
}

void PuzzleViewDesktop::copyPrompt()
{
    // An empty canvas and an empty positive lane (only negative pieces) get different notices.
    if (m_controller.pieces().isEmpty()) {
        Notice::show(this, QStringLiteral("キャンバスが空です"));
        return;
    }
    if (m_controller.lane(false).isEmpty()) {
        Notice::show(this, QStringLiteral("ポジティブプロンプトが空です"));
        return;
    }
    copyWithNotice(this, m_controller.generatedPrompt());
}

void PuzzleViewDesktop::copyNegativePrompt()
{
    if (m_controller.lane(true).isEmpty()) {
        Notice::show(this, QStringLiteral("ネガティブプロンプトが空です"));
        return;
    }
    copyWithNotice(this, m_controller.negativePrompt());
}

void PuzzleViewDesktop::editPiece(const QString& id)
{
    PiecePtr piece;
    // The whole list is searched by id. An id that is no longer present opens no dialog.
    for (const PiecePtr& p : m_controller.pieces())
        if (p->id == id)
            piece = p;
    if (!piece)
        return;
    auto* dialog = new PieceEditDialog(*piece, this);
    // The dialog may outlive the view, so the edit is applied only while the view still exists.
    const QPointer<PuzzleViewDesktop> self(this);
    connect(dialog, &PieceEditDialog::editAccepted, this, [self, id](const QString& label, const QString& spell) {
        if (self)
            self->m_controller.editPiece(id, label, spell);
    });
    presentDialog(dialog, Barrier::Blocking);
}

void PuzzleViewDesktop::sendPrompt()
{
    if (m_controller.pieces().isEmpty()) {
        Notice::show(this, QStringLiteral("キャンバスが空です"));
        return;
    }
    const QPointer<PuzzleViewDesktop> self(this);
    // The send button stays disabled until the sender calls back with its message, so sends cannot
    // be stacked by repeated clicks.
    m_send->setEnabled(false);
    m_sender->send({m_controller.generatedPrompt(), m_controller.negativePrompt(), QStringLiteral("canvas"),
                    PromptSender::timestamp()},
                   [self](const QString& message, std::optional<int>) {
                       if (!self)
                           return;
                       self->m_send->setEnabled(true);
                       Notice::show(self, message);
                   });
}

void PuzzleViewDesktop::_handleBatchLock()
{
    const QString notice = m_controller._handleBatchLock();
    // Batch lock shows a notice only when the controller returns text. Batch delete always shows
    // what it returns.
    if (!notice.isEmpty())
        Notice::show(this, notice);
}

void PuzzleViewDesktop::_handleBatchDelete()
{
    Notice::show(this, m_controller._handleBatchDelete());
}

void PuzzleViewDesktop::_handleAllClear()
{
    // A clear that took pieces away has shown its notice already, with its undo button.
    const quint64 steps = m_controller.canvasUndo().recordedSteps();
    // A returned notice means the controller handled the press without asking. No notice means
    // confirmation is needed, which the dialog below asks for.
    if (const auto notice = m_controller._handleAllClear()) {
        if (m_controller.canvasUndo().recordedSteps() == steps)
            Notice::show(this, *notice);
        return;
    }
    auto* dialog = new ClearConfirmDialog(this);
    const QPointer<PuzzleViewDesktop> self(this);
    connect(dialog, &ClearConfirmDialog::clearConfirmed, this, [self](bool skip) {
        if (!self)
            return;
        // The same step-count check is made after confirmation. skip is the dialog's choice,
        // passed to the controller.
        const quint64 steps = self->m_controller.canvasUndo().recordedSteps();
        const QString notice = self->m_controller._confirmAllClear(skip);
        if (self && self->m_controller.canvasUndo().recordedSteps() == steps)
            Notice::show(self, notice);
    });
    presentDialog(dialog, Barrier::Dismissible);
}

QList<SaveWorkDialog::Folder> PuzzleViewDesktop::userWorkFolders() const
{
    QList<SaveWorkDialog::Folder> folders;
    const Json& list = m_controller.workFolders();
    // The folder position is the index in the full folder list, including the initial folders that
    // are left out of the dialog.
    for (int i = 0; i < int(list.size()); ++i)
        if (!m_controller.isInitialFolder(list[size_t(i)]))
            folders.append({i, json::qs(json::stringOr(list[size_t(i)], "name", "名称未設定"))});
    return folders;
}

void PuzzleViewDesktop::_saveAsWork()
{
    if (m_controller.pieces().isEmpty()) {
        Notice::show(this, QStringLiteral("キャンバスが空です"));
        return;
    }
    // The atelier may have changed the folders since the copy was taken.
    m_controller.refreshWorkFolders();
    const QList<SaveWorkDialog::Folder> folders = userWorkFolders();
    // The first user folder is preselected. With no user folders, the position is 0.
    const int preselected = folders.isEmpty() ? 0 : folders.first().position;

    auto* dialog = new SaveWorkDialog(folders, preselected, this);
    const QPointer<PuzzleViewDesktop> self(this);
    // Makes the folder and selects it in the dialog; false, with the reason shown, when it cannot.
    auto createFolder = [self, dialog](const QString& name) {
        if (!self)
            return false;
        if (name.trimmed().isEmpty()) {
            dialog->showError(QStringLiteral("フォルダ名を入力してください"));
            return false;
        }
        const auto made = self->m_controller.createWorkFolder(name);
        if (made.status != PuzzleController::WorkSaveResult::Saved) {
            dialog->showError(QStringLiteral("フォルダを作成できませんでした"));
            return false;
        }
        // The dialog gets the list again with the new folder selected by the name the controller
        // made.
        dialog->setFolders(self->userWorkFolders(), made.folderName);
        return true;
    };
    connect(dialog, &SaveWorkDialog::folderRequested, this, createFolder);
    connect(dialog, &SaveWorkDialog::saveRequested, this, [self, dialog, createFolder] {
        if (!self)
            return;
        if (dialog->title().trimmed().isEmpty()) {
            dialog->showError(QStringLiteral("作品名を入力してください"));
            return;
        }
        // A folder named but not yet made is made first, so that one press saves.
        if (!dialog->newFolderName().isEmpty() && !createFolder(dialog->newFolderName()))
            return;
        // A null folder name means no folder is chosen.
        if (dialog->folderName().isNull()) {
            dialog->showError(QStringLiteral("保存先フォルダを選ぶか、新しいフォルダを作成してください"));
            return;
        }
        const auto result =
            self->m_controller.saveWork(dialog->title().trimmed(), dialog->position(), dialog->folderName());
        // A failed write and a missing folder are reported differently, and the dialog stays open
        // for both.
        if (result.status == PuzzleController::WorkSaveResult::NotStored) {
            dialog->showError(QStringLiteral("保存できませんでした。もう一度お試しください"));
            return;
        }
        if (result.status != PuzzleController::WorkSaveResult::Saved) {
            dialog->showError(QStringLiteral("保存先フォルダが見つかりません"));
            return;
        }
        dialog->accept();
        // The dialog closes first. The saved notice appears only if StoreNotices confirms the
        // store for this storage.
        if (StoreNotices::confirmSaved(self, self->m_controller.storage()))
            Notice::show(self, QStringLiteral("「%1」に保存しました！").arg(result.folderName));
    });
    presentDialog(dialog, Barrier::Blocking);
}

void PuzzleViewDesktop::_confirmCartridgeSwitch(const QString& id)
{
    // Choosing the current cartridge again asks nothing.
    if (id == m_controller.cartridgeId())
        return;
    const QString chosen = cartridgeLabel(id);
    auto* dialog = new CartridgeSwitchDialog(chosen, cartridgeLabel(m_controller.cartridgeId()), this);
    const QPointer<PuzzleViewDesktop> self(this);
    connect(dialog, &CartridgeSwitchDialog::switchConfirmed, this, [self, id, chosen] {
        if (!self)
            return;
        emit self->cartridgeChangeRequested(id);
        // The view is checked again after emitting, because a slot connected to the signal may
        // have destroyed it.
        if (self)
            Notice::show(self, QStringLiteral("『%1』に到着しました！").arg(chosen));
    });
    presentDialog(dialog, Barrier::Dismissible);
}
