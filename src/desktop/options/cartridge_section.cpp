/*
 * Builds the cartridge options page from three cards and keeps it in step with the puzzle and
 * atelier controllers. The constructor creates every widget empty, then refresh() fills them.
 * refresh repaints the tile names and the current-tile marker, the default-data card and its
 * switch, and the counts. Atelier changes redraw only the counts, through refreshUsage. Tile
 * clicks, name submissions and the default switch write through the controllers or storage, then
 * emit dataChanged so the owner can reload. Where a call could destroy this widget, a QPointer
 * check comes after it and before any member is touched.
 */
#include "desktop/options/cartridge_section.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/library_rules.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/options/option_buttons.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/styled_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The fixed tile order: one tile per id, laid out in this order. An id outside this list never
// gets a tile.
const QStringList kCartridges = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

// Labels a count for both usage counters, so 3 becomes "3 個".
QString countText(int count)
{
    return QString::number(count) + QStringLiteral(" 個");
}

} // namespace

CartridgeSection::CartridgeSection(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                                   QWidget* parent)
    : QWidget(parent)
    , m_puzzle(puzzle)
    , m_atelier(atelier)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("cartridgeSection"));
    auto* layout = new QVBoxLayout(this);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 20);
    layout->addWidget(new SectionHeader(QStringLiteral("💾 カートリッジ (セーブデータ)"), {}, this));
    layout->addWidget(buildUsageCard());
    layout->addWidget(buildCartridgeCard());
    layout->addWidget(buildDefaultDataCard());
    layout->addStretch(1);

    // Puzzle changes can switch or rename the cartridge, so they redo the whole page. Atelier
    // changes only affect what the counts read.
    connect(&m_puzzle, &PuzzleController::changed, this, &CartridgeSection::refresh);
    connect(&m_atelier, &AtelierController::changed, this, &CartridgeSection::refreshUsage);
    // The labels are built empty and this first refresh fills them, so every builder above must
    // have run before it.
    refresh();
}

QWidget* CartridgeSection::buildUsageCard()
{
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("usageCard"));
    auto* row = new QHBoxLayout(card);
    setScaledMargins(row, 20, 16, 20, 16);
    setScaledSpacing(row, 16);
    row->addWidget(new IconLabel(QStringLiteral("storage"), 32, Tone::accentMark, card));
    // Side by side on a wide screen, one above the other on a narrow one.
    onNarrow(
        this, [] { return scaled(kStackBelow); },
        [row](bool narrow) { row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });

    // One counter's icon, tint, caption, object name and the member that receives its value label,
    // so that one loop builds both counters.
    struct Counter {
        const char* icon;
        ColorFn color;
        const char* label;
        const char* name;
        TextLabel** target;
    };
    // Each value label starts empty and is stored through target into m_worksCount or
    // m_materialsCount, which refreshUsage writes later. Stretch 1 on each box makes both counters
    // share the row evenly.
    for (const Counter& c : {Counter{"folder", Tone::blue, "保存済み作品", "worksCount", &m_worksCount},
                             Counter{"grid_view", Tone::green, "登録済み素材", "materialsCount", &m_materialsCount}}) {
        auto* box = new QHBoxLayout;
        setScaledSpacing(box, 10);
        box->addWidget(new IconLabel(QString::fromUtf8(c.icon), 28, c.color, card));
        auto* column = new QVBoxLayout;
        setScaledSpacing(column, 2);
        column->addWidget(new TextLabel(QString::fromUtf8(c.label), 12, false, Tone::grey, card));
        *c.target = new TextLabel(QString(), 18, true, Tone::text, card);
        (*c.target)->setObjectName(QLatin1String(c.name));
        column->addWidget(*c.target);
        box->addLayout(column);
        row->addLayout(box, 1);
    }
    return card;
}

QWidget* CartridgeSection::buildCartridgeCard()
{
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("cartridgeCard"));
    auto* column = new QVBoxLayout(card);
    setScaledMargins(column, 20, 20, 20, 20);
    setScaledSpacing(column, 16);

    auto* tiles = new QHBoxLayout;
    setScaledSpacing(tiles, 16);
    // Side by side on a wide screen, one above the other on a narrow one.
    onNarrow(
        this, [] { return scaled(kStackBelow); },
        [tiles](bool narrow) { tiles->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });
    // Each tile's lambda captures its id by value. Clicking the current cartridge's tile does
    // nothing, because _switchTo returns early for it.
    for (const QString& id : kCartridges) {
        auto* tile = new CartridgeTile(id, card);
        tile->setObjectName(QStringLiteral("cartridgeTile") + id);
        connect(tile, &CartridgeTile::clicked, this, [this, id] { _switchTo(id); });
        tiles->addWidget(tile, 1);
        // m_tiles is the list refresh walks to repaint the names and the current marker.
        m_tiles.append(tile);
    }
    column->addLayout(tiles);
    column->addWidget(new Line(Qt::Horizontal, 1, Tone::divider, card));

    auto* row = new QHBoxLayout;
    setScaledSpacing(row, 12);
    row->addWidget(new IconLabel(QStringLiteral("edit"), 24, Tone::grey, card));
    auto* field = new QVBoxLayout;
    setScaledSpacing(field, 4);
    auto* label = new TextLabel(QStringLiteral("現在のカートリッジ名"), 12, false, Tone::grey, card);
    label->setObjectName(QStringLiteral("cartridgeNameLabel"));
    field->addWidget(label);
    m_name = new OutlinedField(card);
    m_name->setObjectName(QStringLiteral("cartridgeNameField"));
    label->setBuddy(m_name);
    field->addWidget(m_name);
    row->addLayout(field, 1);
    auto* submit = new FilledButton(QStringLiteral("登録"), Tone::highlight, card);
    submit->setObjectName(QStringLiteral("cartridgeNameSubmit"));
    row->addWidget(submit, 0, Qt::AlignBottom);
    column->addLayout(row);
    // The button and Enter both go through _submitName, so both get its trim and its empty check.
    connect(submit, &QPushButton::clicked, this, &CartridgeSection::_submitName);
    connect(m_name, &QLineEdit::returnPressed, this, &CartridgeSection::_submitName);
    return card;
}

QWidget* CartridgeSection::buildDefaultDataCard()
{
    // Kept as a member because refresh shows this card only while cartridge A is current.
    m_defaultCard = new Card(this);
    m_defaultCard->setObjectName(QStringLiteral("defaultDataCard"));
    auto* row = new QHBoxLayout(m_defaultCard);
    setScaledMargins(row, 20, 14, 20, 14);
    setScaledSpacing(row, 12);
    auto* texts = new QVBoxLayout;
    setScaledSpacing(texts, 4);
    // Both lines wrap, so that a narrow screen keeps the switch beside them.
    for (TextLabel* text :
         {new TextLabel(QStringLiteral("初期データを使用（カートリッジA）"), 15, true, Tone::text, m_defaultCard),
          new TextLabel(QStringLiteral("OFFにするとまっさらな状態から始まります"), 12, false, Tone::grey,
                        m_defaultCard)}) {
        text->setWordWrap(true);
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);
    m_useDefault = new ToggleSwitch(m_defaultCard);
    m_useDefault->setObjectName(QStringLiteral("useDefaultSwitch"));
    row->addWidget(m_useDefault);
    connect(m_useDefault, &ToggleSwitch::clicked, this, &CartridgeSection::_setUseDefault);
    return m_defaultCard;
}

// Adds up the sizes of each container's "items" array. A container with no items, or whose items
// is not an array, adds nothing. For example, folders with 3 and 2 items plus one without items
// give 5, and an empty vector gives 0.
int CartridgeSection::countItems(const std::vector<Json>& containers)
{
    int count = 0;
    for (const Json& container : containers)
        if (const Json* items = json::present(container, "items"); items && items->is_array())
            count += int(items->size());
    return count;
}

// Reads cartridge A's switches even while another cartridge is current, since this switch concerns
// A alone.
bool CartridgeSection::useDefaultA() const
{
    // A pack can hide the built-ins too; the switch shows what the library shows.
    return !library::readSwitches(m_storage, QStringLiteral("A")).defaultsOff();
}

// Each tile shows its stored name, or "未設定" when none is set. A tile is marked current when its id
// matches the puzzle's cartridge.
void CartridgeSection::refresh()
{
    const QString current = m_puzzle.cartridgeId();
    for (CartridgeTile* tile : m_tiles)
        tile->setState(m_puzzle.globalSettings().nameOf(tile->id()).value_or(QStringLiteral("未設定")),
                       tile->id() == current);
    // The default-data card concerns only cartridge A, so it is hidden for B and C. Its switch is
    // still refreshed while the card is hidden.
    m_defaultCard->setVisible(current == QLatin1String("A"));
    m_useDefault->setChecked(useDefaultA());
    refreshUsage();
}

// Works are counted across all work folders and materials across all categories, both through
// countItems.
void CartridgeSection::refreshUsage()
{
    m_worksCount->setText(countText(countItems(m_atelier.workFolders())));
    m_materialsCount->setText(countText(countItems(m_atelier.categories())));
}

void CartridgeSection::_syncTextControllerWithGlobal()
{
    m_name->setText(m_puzzle.globalSettings().nameOf(m_puzzle.cartridgeId()).value_or(QString()));
}

// Does nothing for the current cartridge. The guard covers switchCartridge deleting this widget:
// if that happens, neither the field nor the signal is touched.
void CartridgeSection::_switchTo(const QString& id)
{
    if (id == m_puzzle.cartridgeId())
        return;
    QPointer<CartridgeSection> guard(this);
    m_puzzle.switchCartridge(id);
    if (!guard)
        return;
    // Puts the new cartridge's name in the field, or empties it when there is none, so text typed
    // for the old cartridge does not carry over.
    _syncTextControllerWithGlobal();
    emit dataChanged();
}

void CartridgeSection::_submitName()
{
    // A name made only of spaces trims to empty and is dropped without opening a dialog.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    _showConfirmNameChangeDialog(name);
}

// The rename is written only when the dialog confirms, and it goes to whichever cartridge is
// current at that moment. The success notice appears only once storage confirms the save.
void CartridgeSection::_showConfirmNameChangeDialog(const QString& name)
{
    auto* dialog = new NameChangeDialog(name, this);
    connect(dialog, &NameChangeDialog::changeConfirmed, this, [this](const QString& confirmed) {
        m_puzzle.updateCartridgeName(m_puzzle.cartridgeId(), confirmed);
        _syncTextControllerWithGlobal();
        if (StoreNotices::confirmSaved(this, m_storage))
            Notice::show(this, QStringLiteral("✨ カートリッジ名を新世界に同期したぜっ！"), 800);
    });
    presentDialog(dialog);
}

// Turning the switch on applies at once. Turning it off needs confirmation first.
void CartridgeSection::_setUseDefault(bool on)
{
    if (on) {
        _applyUseDefault(true);
        return;
    }
    // Hiding the whole built-in library is asked first; the switch stays on until it is confirmed.
    m_useDefault->setChecked(true);
    auto* dialog = new DefaultDataOffDialog(this);
    connect(dialog, &DefaultDataOffDialog::offConfirmed, this, [this] { _applyUseDefault(false); });
    presentDialog(dialog);
}

// Always edits cartridge A, whichever cartridge is current.
void CartridgeSection::_applyUseDefault(bool on)
{
    QPointer<CartridgeSection> guard(this);
    const QString id = QStringLiteral("A");
    {
        // Both writes happen inside one transaction scoped to this block. The block ends before
        // the atelier is touched or dataChanged is emitted.
        StorageService::Transaction transaction(m_storage);
        m_storage.setBool(StorageKeys::name(StorageKeys::useDefault, id), on);
        // On means shown: a hide-default switch that came with a pack goes off too.
        if (on)
            m_storage.remove(StorageKeys::name(StorageKeys::hideDefault, id));
    }
    // The built-ins are restored straight away only when the atelier is showing cartridge A.
    if (on && m_atelier.currentCartridgeId() == id)
        m_atelier.restoreBuiltIns();
    // dataChanged is emitted before the guard check because the owner's reload can destroy this
    // section. refresh and the notice run only if the section survived.
    emit dataChanged();
    if (!guard)
        return;
    refresh();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, on ? QStringLiteral("初期データを使用します") : QStringLiteral("初期データをOFFにしました"),
                     800);
}
