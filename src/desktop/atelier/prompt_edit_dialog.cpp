/*
 * Builds a modal form with name, spell and memo fields, filled from an optional JSON item, in a
 * scrolling area above a cancel/confirm row. The window title and the initial focus depend on
 * whether an item was given. Confirming trims the three texts. Unless both name and spell are
 * empty, it then writes them into the result record and accepts. Cancel rejects and leaves the
 * record as the empty object it started as.
 */
#include "desktop/atelier/prompt_edit_dialog.h"

#include "core/controllers/atelier_records.h"
#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/ui_scale.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Caption placed above each field, with its font pixel size taken from textPx(12).
QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(textPx(12));
    label->setFont(f);
    return label;
}

} // namespace

CommonPromptEditDialog::CommonPromptEditDialog(const std::optional<Json>& initialItem, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("promptEditDialog"));
    setWindowTitle(initialItem ? QStringLiteral("素材の編集") : QStringLiteral("素材の新規作成"));
    setModal(true);

    // An absent item becomes an empty object, so the same textOf lookups serve both the new and
    // the edit case.
    const Json item = initialItem ? *initialItem : Json::object();
    // The content follows the application window: narrow windows get a narrow dialog.
    const QWidget* window = parent ? parent->window() : nullptr;
    // Example: an 800px-wide window gives scaled(500), a window exactly 600px wide gives
    // scaled(300), and no parent window gives scaled(500).
    const int contentWidth = scaled(!window || window->width() > 600 ? 500 : 300);

    auto* content = new QWidget;
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(scaled(6));

    m_nameCtrl = new QLineEdit(atelier::textOf(item, {"l", "name"}), content);
    m_nameCtrl->setObjectName(QStringLiteral("nameCtrl"));
    m_nameCtrl->setPlaceholderText(QStringLiteral("例: 猫"));
    fields->addWidget(fieldLabel(QStringLiteral("表示名（日本語）"), content));
    fields->addWidget(m_nameCtrl);
    fields->addSpacing(scaled(10));

    m_spellCtrl = new QPlainTextEdit(atelier::textOf(item, {"v", "spell"}), content);
    m_spellCtrl->setObjectName(QStringLiteral("spellCtrl"));
    m_spellCtrl->setPlaceholderText(QStringLiteral("例: cat, cute, fluffy"));
    // Tab moves focus on to the memo field instead of inserting a tab character into the spell.
    m_spellCtrl->setTabChangesFocus(true);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(textPx(14));
    m_spellCtrl->setFont(mono);
    // Up to four visible lines; longer spells scroll inside the field.
    const QFontMetrics metrics(mono);
    // Example: with a line spacing of 17, a document margin of 4 and a frame width of 1, the
    // height is 68 + 8 + 2 = 78px.
    m_spellCtrl->setFixedHeight(4 * metrics.lineSpacing() + 2 * int(m_spellCtrl->document()->documentMargin()) +
                                2 * m_spellCtrl->frameWidth());
    fields->addWidget(fieldLabel(QStringLiteral("呪文（プロンプト）"), content));
    fields->addWidget(m_spellCtrl);
    fields->addSpacing(scaled(10));

    m_memoCtrl = new QLineEdit(atelier::textOf(item, {"memo"}), content);
    m_memoCtrl->setObjectName(QStringLiteral("memoCtrl"));
    fields->addWidget(fieldLabel(QStringLiteral("メモ（任意）"), content));
    fields->addWidget(m_memoCtrl);
    fields->addStretch();
    content->setFixedWidth(contentWidth);

    QScrollArea* scroll = scrollingContent(this, content);
    scroll->setObjectName(QStringLiteral("promptEditContent"));
    // The minimum width leaves room for a vertical scroll bar beside the fixed-width content, so
    // the bar does not cover the fields.
    scroll->setMinimumWidth(contentWidth + scroll->verticalScrollBar()->sizeHint().width());
    // Starts tall enough to show every field, up to scaled(600); beyond that the content scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), scaled(600)));

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("決定"), this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    // As the default button, confirm is what Enter in the single-line fields triggers. Cancel is
    // kept from becoming the default when it has focus.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &CommonPromptEditDialog::confirm);

    QHBoxLayout* buttons = buttonRow({cancel, ok});

    layOutScrollingDialog(this, scroll, buttons);

    // Only a new item puts focus in the name field; when editing, focus is left where Qt places
    // it.
    if (!initialItem)
        m_nameCtrl->setFocus();
}

void CommonPromptEditDialog::confirm()
{
    const QString name = m_nameCtrl->text().trimmed();
    const QString spell = m_spellCtrl->toPlainText().trimmed();
    const QString memo = m_memoCtrl->text().trimmed();
    // If both name and spell are blank, the dialog stays open and m_result is untouched; a memo
    // alone is not enough.
    if (name.isEmpty() && spell.isEmpty())
        return;
    // A fresh object drops any other keys of the item: only these three are written, and memo is
    // written even when empty.
    m_result = Json::object();
    m_result["l"] = name.toStdString();
    m_result["v"] = spell.toStdString();
    m_result["memo"] = memo.toStdString();
    accept();
}
