/*
 * Builds the options screen's confirmation dialogs on one pattern: setUp makes a modal dialog that
 * deletes itself on close and adds a word-wrapped heading, then each constructor adds its body
 * text and a cancel and confirm button row. Cancel rejects; the confirm button accepts and emits a
 * signal that carries the decision. NameChangeDialog emits before accepting, while the others
 * accept first and then emit. OverwriteWarningDialog takes all its texts from
 * CartridgeShare::OverwriteWarning and puts the details in a scroll area with a fixed starting
 * size.
 */
#include "desktop/options/options_dialogs.h"

#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/styled_parts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A fixed colour, not taken from the theme, used for the warning's important line.
QColor darkRed()
{
    return QColor(0xB7, 0x1C, 0x1C);
}

// The dialog deletes itself on close, so callers never delete it; the returned layout already
// holds the heading, and callers append body and buttons to it.
QVBoxLayout* setUp(QDialog* dialog, const char* objectName, const QString& title)
{
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(scaled(420));
    auto* layout = new QVBoxLayout(dialog);
    setScaledMargins(layout, 24, 20, 24, 16);
    setScaledSpacing(layout, 14);
    auto* heading = new TextLabel(title, 18, true, Tone::text, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    return layout;
}

TextLabel* body(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, 14, false, Tone::text, parent);
    label->setObjectName(QStringLiteral("dialogText"));
    label->setWordWrap(true);
    return label;
}

// Same row as buttonRow with 8 scaled between the buttons.
QHBoxLayout* spacedButtonRow(std::initializer_list<QWidget*> buttons)
{
    QHBoxLayout* row = buttonRow(buttons);
    setScaledSpacing(row, 8);
    return row;
}

} // namespace

NameChangeDialog::NameChangeDialog(const QString& name, QWidget* parent)
    : QDialog(parent)
    , m_name(name)
{
    QVBoxLayout* layout = setUp(this, "nameChangeDialog", QStringLiteral("📝 カートリッジ名の変更確認"));
    layout->addWidget(
        body(QStringLiteral("現在のカートリッジ名を『") + name + QStringLiteral("』に変更してもいいかな？"), this));
    auto* cancel = new TextButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new FilledButton(QStringLiteral("変更を確定"), Tone::highlight, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    layout->addLayout(spacedButtonRow({cancel, confirm}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Emits the name the dialog was opened with, held in m_name, before accepting.
    connect(confirm, &QPushButton::clicked, this, [this] {
        emit changeConfirmed(m_name);
        accept();
    });
}

ResetConfirmDialog::ResetConfirmDialog(const QString& cartridgeName, QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* layout = setUp(this, "resetConfirmDialog",
                                QStringLiteral("⚠️「") + cartridgeName + QStringLiteral("」を初期化しますか？"));
    layout->addWidget(
        body(QStringLiteral("このカートリッジのデータ（素材・作品・おもちゃ箱・キメラ履歴）が全て消去されます。\n"
                            "バックアップをとっていない場合、復元はできません。\n\n"
                            "※お気に入り・履歴は全カートリッジ共通のため消えません。"),
             this));
    auto* cancel = new TextButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* reset = new FilledButton(QStringLiteral("初期化を実行"), Tone::red, this);
    reset->setObjectName(QStringLiteral("resetButton"));
    layout->addLayout(spacedButtonRow({cancel, reset}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepts first, then emits resetConfirmed.
    connect(reset, &QPushButton::clicked, this, [this] {
        accept();
        emit resetConfirmed();
    });
}

DefaultDataOffDialog::DefaultDataOffDialog(QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* layout = setUp(this, "defaultDataOffDialog", QStringLiteral("初期データをOFFにしますか？"));
    layout->addWidget(body(QStringLiteral("組み込みの素材カテゴリと作品フォルダを非表示にします。\n"
                                          "自分で作ったカテゴリ・フォルダ・素材・作品はそのまま残ります。\n"
                                          "組み込みのカテゴリやフォルダに追加したものも消えず、"
                                          "ONに戻すと一緒に表示されます。"),
                           this));
    auto* cancel = new TextButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* off = new FilledButton(QStringLiteral("OFFにする"), Tone::highlight, this);
    off->setObjectName(QStringLiteral("offButton"));
    layout->addLayout(spacedButtonRow({cancel, off}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepts first, then emits offConfirmed.
    connect(off, &QPushButton::clicked, this, [this] {
        accept();
        emit offConfirmed();
    });
}

OverwriteWarningDialog::OverwriteWarningDialog(const CartridgeShare::OverwriteWarning& warning, QWidget* parent)
    : QDialog(parent)
    , m_warning(warning)
{
    using CartridgeShare::OverwriteWarning;
    QVBoxLayout* layout = setUp(this, "overwriteWarningDialog", OverwriteWarning::title());

    // The body scrolls when a long name does not fit.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("warningScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    setScaledMargins(column, 0, 0, 0, 0);
    setScaledSpacing(column, 8);
    auto* heading = new TextLabel(OverwriteWarning::heading(), 14, true, Tone::text, content);
    heading->setObjectName(QStringLiteral("warningHeading"));
    column->addWidget(heading);
    // Builds the name and date lines from the warning, each word-wrapped and given its own object
    // name.
    for (const auto& [text, name] :
         {std::pair{warning.nameLine(), "warningName"}, std::pair{warning.dateLine(), "warningDate"}}) {
        auto* line = new TextLabel(text, 14, false, Tone::text, content);
        line->setObjectName(QLatin1String(name));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    column->addWidget(new Line(Qt::Horizontal, 1, Tone::divider, content));
    auto* important = new TextLabel(warning.importantText(), 14, true, darkRed, content);
    important->setObjectName(QStringLiteral("warningImportant"));
    important->setWordWrap(true);
    column->addWidget(important);
    // The stretch keeps the lines at the top when the scroll area is taller than its content.
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* cancel = new TextButton(OverwriteWarning::cancelText(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // This local button named accept hides the member function, so the lambda below calls
    // QDialog::accept explicitly.
    auto* accept = new FilledButton(OverwriteWarning::acceptText(), Tone::red, this);
    accept->setObjectName(QStringLiteral("acceptButton"));
    layout->addLayout(spacedButtonRow({cancel, accept}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, [this] {
        QDialog::accept();
        emit overwriteAccepted();
    });
    // Starting size of 460 by 380 scaled; the body scrolls when the text needs more room.
    resize(scaled(460), scaled(380));
}
