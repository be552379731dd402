#include "desktop/options/endpoint_section.h"

#include "core/utils/endpoint_setting.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/options/cartridge_share_ui.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

EndpointSection::EndpointSection(StorageService& storage, QWidget* parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("endpointSection"));
    auto* layout = new QVBoxLayout(this);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 20);
    layout->addWidget(new SectionHeader(QStringLiteral("🔗 外部送信の設定"), {}, this));

    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("endpointCard"));
    auto* column = new QVBoxLayout(card);
    setScaledMargins(column, 20, 20, 20, 20);
    setScaledSpacing(column, 12);
    auto* top = new QHBoxLayout;
    setScaledSpacing(top, 12);
    top->addWidget(new IconLabel(QStringLiteral("link"), 32, Tone::accentMark, card));
    top->addWidget(new TextLabel(QStringLiteral("送信先URL（エンドポイント）"), 16, true, Tone::text, card), 1);
    column->addLayout(top);
    auto* description = new TextLabel(QStringLiteral("スタジオの「送信」は、このアドレスの末尾に /prompt を付けた宛先へ"
                                                     "プロンプトをJSONで送ります。\n"
                                                     "http:// または https:// で始まるアドレスを入力してください。"),
                                      12, false, Tone::grey, card);
    description->setWordWrap(true);
    column->addWidget(description);

    auto* row = new QHBoxLayout;
    setScaledSpacing(row, 8);
    m_field = new OutlinedField(card);
    m_field->setObjectName(QStringLiteral("endpointField"));
    m_field->setPlaceholderText(QStringLiteral("例: http://127.0.0.1:8188"));
    row->addWidget(m_field, 1);
    auto* save = new FilledButton(QStringLiteral("保存"), Tone::highlight, card);
    save->setObjectName(QStringLiteral("endpointSave"));
    row->addWidget(save);
    auto* clear = new TextButton(QStringLiteral("クリア"), card, Tone::red);
    clear->setObjectName(QStringLiteral("endpointClear"));
    row->addWidget(clear);
    column->addLayout(row);
    m_current = new TextLabel(QString(), 12, false, Tone::grey, card);
    m_current->setObjectName(QStringLiteral("endpointCurrent"));
    m_current->setWordWrap(true);
    column->addWidget(m_current);
    layout->addWidget(card);
    layout->addStretch(1);

    connect(save, &QPushButton::clicked, this, &EndpointSection::saveEndpoint);
    connect(m_field, &QLineEdit::returnPressed, this, &EndpointSection::saveEndpoint);
    connect(clear, &QPushButton::clicked, this, &EndpointSection::clearEndpoint);
    syncField();
}

void EndpointSection::refresh()
{
    const QString stored = EndpointSetting::stored(m_storage).trimmed();
    m_current->setText(QStringLiteral("現在の送信先: ") + (stored.isEmpty() ? QStringLiteral("未設定") : stored));
}

void EndpointSection::syncField()
{
    m_field->setText(EndpointSetting::stored(m_storage).trimmed());
    refresh();
}

void EndpointSection::saveEndpoint()
{
    using EndpointSetting::Check;
    switch (EndpointSetting::save(m_storage, m_field->text())) {
    case Check::empty:
        return;
    case Check::wrongScheme:
        Notice::show(this, QStringLiteral("❌ 送信先には http:// か https:// で始まるアドレスだけ使えます"),
                     Notice::kDefaultMs, CartridgeShare::failureBackground());
        return;
    case Check::malformed:
        Notice::show(this, QStringLiteral("❌ アドレスの形式が正しくありません（例: http://127.0.0.1:8188）"),
                     Notice::kDefaultMs, CartridgeShare::failureBackground());
        return;
    case Check::ok:
        break;
    }
    syncField();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("🔗 送信先を保存しました"));
}

void EndpointSection::clearEndpoint()
{
    EndpointSetting::clear(m_storage);
    syncField();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("送信先をクリアしました"));
}
