/*
 * Shows one work read-only: a bold coloured caption over a rounded, selectable plain-text box for
 * the spell, then the same for the memo, then copy and close buttons. The window title is the
 * work's "l" text, or 詳細 when that is empty. The width is fixed at scaled(500), and word wrap
 * makes long texts grow the dialog downwards.
 */
#include "desktop/atelier/work_detail_dialog.h"

#include "core/controllers/atelier_records.h"
#include "desktop/dialogs/copy_notice.h"
#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The colour is turned into a style sheet through argb and written as #rrggbb, so any alpha in the
// packed value is dropped.
QLabel* captionLabel(const QString& text, quint32 color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(argb(color).name(QColor::HexRgb)));
    return label;
}

// Plain-text format shows any markup in a spell or memo literally instead of rendering it. The
// text can be selected with mouse or keyboard but not edited.
QLabel* textBox(const QString& text, const QString& background, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: #dd000000; border-radius: %2px; padding: %3px; }")
            .arg(background)
            .arg(scaled(6))
            .arg(scaled(10)));
    return label;
}

} // namespace

WorkDetailDialog::WorkDetailDialog(const Json& work, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("workDetailDialog"));
    const QString title = atelier::textOf(work, {"l"});
    setWindowTitle(title.isEmpty() ? QStringLiteral("詳細") : title);
    setModal(true);

    const QString memo = atelier::textOf(work, {"memo"});
    auto* spell = textBox(atelier::textOf(work, {"v"}), QStringLiteral("#eeeeee"), this);
    spell->setObjectName(QStringLiteral("workSpell"));
    // An empty memo shows （なし） instead of a blank box. The minimum height keeps the memo box from
    // collapsing when its text is short.
    auto* memoBox = textBox(memo.isEmpty() ? QStringLiteral("（なし）") : memo, QStringLiteral("#fff3e0"), this);
    memoBox->setObjectName(QStringLiteral("workMemo"));
    memoBox->setMinimumHeight(scaled(60));

    auto* copy = new QPushButton(QStringLiteral("呪文をコピー"), this);
    copy->setObjectName(QStringLiteral("copySpellButton"));
    // The spell is read once and captured by value, so copy gives the text the dialog shows.
    const QString spellText = atelier::textOf(work, {"v"});
    // The notice goes to the window behind the dialog, which stays after the dialog closes.
    connect(copy, &QPushButton::clicked, this,
            [this, spellText] { copyWithNotice(parentWidget() ? parentWidget() : this, spellText); });
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // Close accepts rather than rejects.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    QHBoxLayout* buttons = buttonRow({copy, close});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(24), scaled(20), scaled(24), scaled(16));
    layout->setSpacing(scaled(6));
    layout->addWidget(captionLabel(QStringLiteral("【呪文】"), Colors::blue, this));
    layout->addWidget(spell);
    layout->addSpacing(scaled(12));
    layout->addWidget(captionLabel(QStringLiteral("【メモ】"), Colors::orange, this));
    layout->addWidget(memoBox);
    layout->addSpacing(scaled(12));
    layout->addLayout(buttons);
    // With a fixed width and wrapping labels, long text grows the dialog only in height.
    setFixedWidth(scaled(500));
}
