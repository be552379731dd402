/*
 * Lays out the options page for the outbound prompt request: one card for the destination address
 * and one for the request format. The template path and body fields accept input only while the
 * template option is chosen. Both cards are loaded from storage at construction through syncField
 * and syncFormat, and written back only by their save buttons; clearing removes the stored
 * address. Saves go through EndpointSetting and RequestTemplate, which report a problem instead of
 * storing a rejected value. Each success notice waits for storage to confirm the save. A test send
 * uses the typed or stored address with the edited, unsaved format.
 */
#include "desktop/options/endpoint_section.h"

#include "core/utils/endpoint_setting.h"
#include "core/utils/prompt_sender.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/options/cartridge_share_ui.h"
#include "desktop/style/ui_scale.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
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
    auto* title = new TextLabel(QStringLiteral("送信先URL（エンドポイント）"), 16, true, Tone::text, card);
    title->setWordWrap(true);
    top->addWidget(title, 1);
    column->addLayout(top);
    auto* description =
        new TextLabel(QStringLiteral("スタジオとキャンバスの「送信」は、このアドレスへプロンプトをJSONで送ります"
                                     "（標準の形式では末尾に /prompt を付けた宛先）。\n"
                                     "http:// または https:// で始まるアドレスを入力してください。"),
                      12, false, Tone::grey, card);
    description->setWordWrap(true);
    column->addWidget(description);

    auto* row = new QHBoxLayout;
    setScaledSpacing(row, 8);
    // Side by side on a wide screen, one above the other on a narrow one.
    onNarrow(
        this, [] { return scaled(kStackBelow); },
        [row](bool narrow) { row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });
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
    layout->addWidget(buildFormatCard());
    layout->addStretch(1);

    // Save and Enter share saveEndpoint. Clear asks for no confirmation and removes the stored
    // address at once.
    connect(save, &QPushButton::clicked, this, &EndpointSection::saveEndpoint);
    connect(m_field, &QLineEdit::returnPressed, this, &EndpointSection::saveEndpoint);
    connect(clear, &QPushButton::clicked, this, &EndpointSection::clearEndpoint);
    // Created after the widgets and parented to this section, so the sender testSend relies on
    // lives as long as the page.
    m_sender = new PromptSender(m_storage, this);
    // The field and the radio choice start from what is stored, not from defaults.
    syncField();
    syncFormat();
}

QWidget* EndpointSection::buildFormatCard()
{
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("requestFormatCard"));
    auto* column = new QVBoxLayout(card);
    setScaledMargins(column, 20, 20, 20, 20);
    setScaledSpacing(column, 10);
    auto* top = new QHBoxLayout;
    setScaledSpacing(top, 12);
    top->addWidget(new IconLabel(QStringLiteral("data_object"), 32, Tone::primary, card));
    top->addWidget(new TextLabel(QStringLiteral("送信フォーマット"), 16, true, Tone::text, card), 1);
    column->addLayout(top);

    // The same long captions are repeated in the onNarrow handler below, which swaps them for
    // short names, so a change to one must be made to both.
    m_builtIn = new QRadioButton(QStringLiteral("標準（/prompt へ positive・negative・mode・timestamp を送る）"), card);
    m_builtIn->setObjectName(QStringLiteral("formatBuiltIn"));
    m_custom = new QRadioButton(QStringLiteral("テンプレート（生成AIに合わせたパスと本文）"), card);
    m_custom->setObjectName(QStringLiteral("formatTemplate"));
    // The group makes the two options exclusive, so checking one unchecks the other.
    auto* group = new QButtonGroup(card);
    group->addButton(m_builtIn);
    group->addButton(m_custom);
    column->addWidget(m_builtIn);
    column->addWidget(m_custom);
    // A radio button cannot wrap its text: on a narrow screen it keeps the short name and tells the
    // rest in its tooltip.
    onNarrow(
        this, [] { return scaled(kStackBelow); },
        [this](bool narrow) {
            // Narrow gives the short text with the full caption as its tooltip. Wide gives the
            // full text and an empty tooltip, so no earlier tip stays behind.
            const QString builtIn = QStringLiteral("標準（/prompt へ positive・negative・mode・timestamp を送る）");
            const QString custom = QStringLiteral("テンプレート（生成AIに合わせたパスと本文）");
            m_builtIn->setText(narrow ? QStringLiteral("標準") : builtIn);
            m_builtIn->setToolTip(narrow ? builtIn : QString());
            m_custom->setText(narrow ? QStringLiteral("テンプレート") : custom);
            m_custom->setToolTip(narrow ? custom : QString());
        });

    auto* pathRow = new QHBoxLayout;
    setScaledSpacing(pathRow, 8);
    pathRow->addWidget(new TextLabel(QStringLiteral("パス"), 12, true, Tone::text, card));
    m_path = new OutlinedField(card);
    m_path->setObjectName(QStringLiteral("templatePath"));
    m_path->setPlaceholderText(QStringLiteral("例: /sdapi/v1/txt2img"));
    pathRow->addWidget(m_path, 1);
    column->addLayout(pathRow);
    auto* hint = new TextLabel(QStringLiteral("本文（JSON）。{{positive}} {{negative}} {{mode}} {{timestamp}} は、"
                                              "正しくエスケープされたJSONの文字列に置き換わります。"),
                               12, false, Tone::grey, card);
    hint->setWordWrap(true);
    column->addWidget(hint);
    m_body = new QPlainTextEdit(card);
    m_body->setObjectName(QStringLiteral("templateBody"));
    // A fixed-width font suits JSON editing. Tab moves focus instead of inserting a tab, so
    // keyboard users can leave the field.
    m_body->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_body->setTabChangesFocus(true);
    // The height follows the UI scale and is recomputed from 130 whenever the scale changes.
    onScale(m_body, [this] { m_body->setFixedHeight(scaled(130)); });
    column->addWidget(m_body);
    m_formatError = new TextLabel(QString(), 12, false, Tone::red, card);
    m_formatError->setObjectName(QStringLiteral("templateError"));
    m_formatError->setWordWrap(true);
    // Stays hidden until a save or a test finds a problem in the template. syncFormat, a
    // successful save and a valid test hide it again.
    m_formatError->hide();
    column->addWidget(m_formatError);

    auto* buttons = new QHBoxLayout;
    setScaledSpacing(buttons, 8);
    auto* example = new TextButton(QStringLiteral("例を入れる"), card);
    example->setObjectName(QStringLiteral("templateExample"));
    buttons->addWidget(example);
    buttons->addStretch(1);
    auto* test = new TextButton(QStringLiteral("テスト送信"), card);
    test->setObjectName(QStringLiteral("testSendButton"));
    buttons->addWidget(test);
    auto* save = new FilledButton(QStringLiteral("保存"), Tone::highlight, card);
    save->setObjectName(QStringLiteral("templateSave"));
    buttons->addWidget(save);
    column->addLayout(buttons);
    m_testStatus = new TextLabel(QString(), 12, false, Tone::grey, card);
    m_testStatus->setObjectName(QStringLiteral("testSendStatus"));
    m_testStatus->setWordWrap(true);
    column->addWidget(m_testStatus);

    // Only the template option's toggled signal drives this. Since toggled fires on both checking
    // and unchecking, it also covers a switch back to the built-in option.
    auto enableFields = [this] {
        m_path->setEnabled(m_custom->isChecked());
        m_body->setEnabled(m_custom->isChecked());
    };
    connect(m_custom, &QRadioButton::toggled, this, enableFields);
    // Filling in the example also selects the template option, whose toggled handler enables the
    // fields. Nothing is stored until the save button is pressed.
    connect(example, &QPushButton::clicked, this, [this] {
        const RequestTemplate::Format sample = RequestTemplate::example();
        m_custom->setChecked(true);
        m_path->setText(sample.path);
        m_body->setPlainText(sample.body);
    });
    connect(save, &QPushButton::clicked, this, &EndpointSection::saveFormat);
    connect(test, &QPushButton::clicked, this, &EndpointSection::testSend);
    return card;
}

void EndpointSection::syncFormat()
{
    // The stored path and body are loaded only when the custom format is stored. With the built-in
    // format, the fields keep what they held and are just disabled.
    const RequestTemplate::Format format = RequestTemplate::stored(m_storage);
    (format.custom ? m_custom : m_builtIn)->setChecked(true);
    // The enabled state is set directly here rather than left to the toggled handler, which runs
    // only when the checked state actually changes.
    m_path->setEnabled(format.custom);
    m_body->setEnabled(format.custom);
    if (format.custom) {
        m_path->setText(format.path);
        m_body->setPlainText(format.body);
    }
    // A fresh load clears any error left from an earlier attempt.
    m_formatError->hide();
}

RequestTemplate::Format EndpointSection::editedFormat() const
{
    // With the built-in option, the fields are ignored and a default-constructed format is
    // returned, even if they hold text.
    if (!m_custom->isChecked())
        return {};
    // The path is trimmed, but the body is kept exactly as typed.
    return {true, m_path->text().trimmed(), m_body->toPlainText()};
}

void EndpointSection::saveFormat()
{
    // save returns a problem when it refuses the format. The problem is shown under the body and
    // as a red notice, and nothing is reported as saved.
    if (const auto problem = RequestTemplate::save(m_storage, editedFormat())) {
        m_formatError->setText(QStringLiteral("❌ ") + problem->describe());
        m_formatError->show();
        Notice::show(this, QStringLiteral("❌ テンプレートを保存できません: ") + problem->describe(), Notice::kDefaultMs,
                     CartridgeShare::failureBackground());
        return;
    }
    m_formatError->hide();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("送信フォーマットを保存しました"));
}

void EndpointSection::testSend()
{
    // An empty or blank field falls back to the stored address. Otherwise the field's text is used
    // as typed, so an unsaved address can be tested.
    const QString address = m_field->text().trimmed().isEmpty() ? EndpointSetting::stored(m_storage) : m_field->text();
    // Any verdict other than ok stops here with a status line, and no request is made.
    if (EndpointSetting::check(address) != EndpointSetting::Check::ok) {
        m_testStatus->setText(QStringLiteral("❌ 送信先URLを正しく入力してください"));
        return;
    }
    // The format tested is the one on screen, not the stored one, so a template can be tried
    // before it is saved.
    const RequestTemplate::Format format = editedFormat();
    if (const auto problem = RequestTemplate::check(format)) {
        m_formatError->setText(QStringLiteral("❌ ") + problem->describe());
        m_formatError->show();
        m_testStatus->setText(QStringLiteral("❌ テンプレートを直してから送信してください"));
        return;
    }
    m_formatError->hide();
    m_testStatus->setText(QStringLiteral("送信中..."));
    // The reply can arrive after this section is gone. The QPointer captured by the callback makes
    // such a late reply do nothing.
    const QPointer<EndpointSection> self(this);
    // Sends fixed sample texts plus a fresh timestamp, so the test never depends on the studio's
    // current prompt.
    m_sender->sendTo(address, format,
                     {QStringLiteral("masterpiece, test prompt"), QStringLiteral("lowres"), QStringLiteral("test"),
                      PromptSender::timestamp()},
                     [self](const QString& message, std::optional<int> status) {
                         if (!self)
                             return;
                         // With a status code, the line reads "応答: code — message": 200 and "OK"
                         // give "応答: 200 — OK". Without a code, only the message is shown.
                         self->m_testStatus->setText(status ? QStringLiteral("応答: %1 — %2").arg(*status).arg(message)
                                                            : message);
                     });
}

void EndpointSection::refresh()
{
    // Shows the trimmed stored address, or "未設定" when nothing but blanks is stored.
    const QString stored = EndpointSetting::stored(m_storage).trimmed();
    m_current->setText(QStringLiteral("現在の送信先: ") + (stored.isEmpty() ? QStringLiteral("未設定") : stored));
}

void EndpointSection::syncField()
{
    // Overwrites the field with the stored value, so after a save it shows the address as stored
    // rather than as typed.
    m_field->setText(EndpointSetting::stored(m_storage).trimmed());
    refresh();
}

void EndpointSection::saveEndpoint()
{
    using EndpointSetting::Check;
    // save checks and stores in one step. An empty field is ignored silently. Each of the two
    // rejected forms gets its own red notice and returns before the field is resynced.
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
    // Reached only on ok: the field is reloaded from storage and the current-address label is
    // redrawn.
    syncField();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("🔗 送信先を保存しました"));
}

void EndpointSection::clearEndpoint()
{
    // After clearing, the field and the label show the empty, unset state.
    EndpointSetting::clear(m_storage);
    syncField();
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this, QStringLiteral("送信先をクリアしました"));
}
