/*
 * Builds the options section for backup and sharing: two cards that export or import the current
 * cartridge through CartridgeShare, and a danger card whose button resets the cartridge after a
 * confirmation dialog. The reset button names the current cartridge and is relabelled on every
 * PuzzleController change. An import reloads the puzzle data and emits dataChanged. A reset clears
 * the puzzle, the atelier and the undo history, and then reports the save.
 */
#include "desktop/options/backup_section.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/canvas_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/options/cartridge_share_ui.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/styled_parts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

BackupSection::BackupSection(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                             QWidget* parent)
    : QWidget(parent)
    , m_puzzle(puzzle)
    , m_atelier(atelier)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("backupSection"));
    auto* layout = new QVBoxLayout(this);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 20);
    layout->addWidget(new SectionHeader(QStringLiteral("📦 バックアップ・共有"), {}, this));
    layout->addWidget(buildShareCards());
    auto* danger = new SectionHeader(QStringLiteral("⚠️ 危険な操作"), Tone::red, this);
    danger->setObjectName(QStringLiteral("dangerHeader"));
    layout->addWidget(danger);
    layout->addWidget(buildDangerCard());
    layout->addStretch(1);
    connect(&m_puzzle, &PuzzleController::changed, this, &BackupSection::refresh);
    // Gives the reset button its first label; it is created empty in buildDangerCard.
    refresh();
}

QWidget* BackupSection::buildShareCards()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 16);
    // Side by side on a wide screen, one above the other on a narrow one.
    onNarrow(
        this, [] { return scaled(kStackBelow); },
        [layout](bool narrow) { layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });
    // Describes one card; the loop builds each card from a ShareCard, and its action member is
    // connected to the card's button. Object names come from name, so "export" gives exportCard
    // and exportButton.
    struct ShareCard {
        const char* name;
        ColorFn color;
        const char* icon;
        const char* heading;
        const char* description;
        const char* button;
        void (BackupSection::*action)();
    };
    for (const ShareCard& s :
         {ShareCard{"export", Tone::blue, "file_upload", "データ書き出し",
                    "現在のカートリッジを\nファイルとして保存します", "エクスポート", &BackupSection::exportCartridge},
          ShareCard{"import", Tone::orange, "file_download", "データ読み込み",
                    "保存したファイルを\n現在のカートリッジに復元します", "インポート",
                    &BackupSection::importCartridge}}) {
        auto* card = new Card(s.color, 0.05, 0.3, row);
        card->setObjectName(QLatin1String(s.name) + QStringLiteral("Card"));
        auto* column = new QVBoxLayout(card);
        setScaledMargins(column, 20, 24, 20, 20);
        setScaledSpacing(column, 10);
        column->addWidget(new IconLabel(QString::fromUtf8(s.icon), 48, s.color, card), 0, Qt::AlignHCenter);
        auto* heading = new TextLabel(QString::fromUtf8(s.heading), 16, true, Tone::text, card);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        auto* description = new TextLabel(QString::fromUtf8(s.description), 12, false, Tone::grey, card);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
        column->addStretch(1);
        auto* button = new FilledButton(QString::fromUtf8(s.button), s.color, card);
        button->setObjectName(QLatin1String(s.name) + QStringLiteral("Button"));
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, s.action);
        // Both cards get stretch 1, so they share the row equally.
        layout->addWidget(card, 1);
    }
    return row;
}

QWidget* BackupSection::buildDangerCard()
{
    auto* card = new Card(Tone::red, 0.05, 0.5, this);
    card->setObjectName(QStringLiteral("dangerCard"));
    auto* row = new QHBoxLayout(card);
    setScaledMargins(row, 20, 18, 20, 18);
    setScaledSpacing(row, 16);
    row->addWidget(new IconLabel(QStringLiteral("warning"), 40, Tone::red, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    setScaledSpacing(column, 8);
    column->addWidget(new TextLabel(QStringLiteral("カートリッジの初期化"), 16, true, Tone::red, card));
    auto* description = new TextLabel(
        QStringLiteral(
            "現在のカートリッジデータ（素材・作品・おもちゃ箱・キメラ履歴）を全て消去し、初期状態に戻します。"),
        13, false, Tone::text, card);
    description->setWordWrap(true);
    column->addWidget(description);
    // Created without text; refresh writes the cartridge name into it.
    m_resetButton = new FilledButton(QString(), Tone::red, card);
    m_resetButton->setObjectName(QStringLiteral("resetCartridgeButton"));
    column->addWidget(m_resetButton, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    connect(m_resetButton, &QPushButton::clicked, this, &BackupSection::_confirmReset);
    return card;
}

void BackupSection::refresh()
{
    // For a cartridge named X, the button reads 「X」を初期化.
    m_resetButton->setText(QStringLiteral("「") + m_puzzle.currentCartridgeName() + QStringLiteral("」を初期化"));
}

void BackupSection::exportCartridge()
{
    CartridgeShare::exportCartridge(this, m_storage, m_puzzle.cartridgeId());
}

void BackupSection::importCartridge()
{
    CartridgeShare::importCartridge(this, m_storage, m_puzzle.cartridgeId(), [this] {
        // The imported canvas and history come in with the full reload; the root then reloads the atelier.
        m_puzzle._loadAllData();
        emit dataChanged();
    });
}

void BackupSection::_confirmReset()
{
    // Nothing is cleared here; reset runs only if the dialog emits resetConfirmed.
    auto* dialog = new ResetConfirmDialog(m_puzzle.currentCartridgeName(), this);
    connect(dialog, &ResetConfirmDialog::resetConfirmed, this, &BackupSection::reset);
    presentDialog(dialog);
}

void BackupSection::reset()
{
    // The QPointer becomes null if the section is deleted during the calls below, and the save
    // notice is then skipped.
    QPointer<BackupSection> guard(this);
    // The puzzle is cleared first, then the atelier's copy of the cartridge, then syncData brings
    // the puzzle controller in line with the reset data.
    m_puzzle.executeAllClear();
    m_atelier.resetCurrentCartridge();
    m_puzzle.syncData();
    // Nothing from before the reset can be undone into the emptied cartridge.
    m_puzzle.canvasUndo().clear();
    // The success notice appears only when the save is confirmed; otherwise the notice from
    // StoreNotices is what the user sees.
    if (guard && StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("カートリッジを初期化しました"));
}
