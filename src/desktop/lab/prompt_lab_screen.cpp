#include "desktop/lab/prompt_lab_screen.h"

#include "desktop/widgets/menu_button.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PromptLabScreen::PromptLabScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("promptLabScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideBar());
    row->addWidget(new Line(Qt::Vertical, 1, Tone::divider, this));
    row->addWidget(buildMain(), 1);
    onScaleChanged(this, [this] { restyle(); });
    restyle();
}

QWidget* PromptLabScreen::buildSideBar()
{
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("labSideBar"));
    m_side->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_side);
    setScaledMargins(column, 8, 32, 8, 20);
    setScaledSpacing(column, 12);
    auto* icon = new IconLabel(
        QStringLiteral("science"), 56, [] { return argb(currentTheme().primary); }, m_side);
    icon->setObjectName(QStringLiteral("labIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new TextLabel(QStringLiteral("PROMPT LAB"), 14, true, Tone::text, m_side);
    title->setObjectName(QStringLiteral("labTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addStretch(1);
    auto* back = new MenuButton(QStringLiteral("arrow_back"), QStringLiteral("戻る"), m_side);
    back->setObjectName(QStringLiteral("labBackButton"));
    connect(back, &MenuButton::clicked, this, &PromptLabScreen::backRequested);
    column->addWidget(back, 0, Qt::AlignHCenter);
    return m_side;
}

QWidget* PromptLabScreen::buildMain()
{
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("labMain"));
    auto* column = new QVBoxLayout(main);
    setScaledMargins(column, 32, 28, 32, 24);
    setScaledSpacing(column, 16);

    auto* header = new QVBoxLayout;
    setScaledSpacing(header, 6);
    auto* title = new TextLabel(QStringLiteral("🔬 AI素材・一括インポート"), 24, true, Tone::text, main);
    title->setObjectName(QStringLiteral("labHeader"));
    header->addWidget(title);
    auto* subtitle = new TextLabel(QStringLiteral("AIが生成したテキストやJSONを貼り付けて、一気に素材登録するぜっ！"),
                                   14, false, Tone::grey, main);
    subtitle->setObjectName(QStringLiteral("labSubtitle"));
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    column->addLayout(header);

    m_inputFrame = new Card(main);
    m_inputFrame->setObjectName(QStringLiteral("labInputFrame"));
    auto* frameLayout = new QVBoxLayout(m_inputFrame);
    setScaledMargins(frameLayout, 12, 10, 12, 10);
    m_input = new QPlainTextEdit(m_inputFrame);
    m_input->setObjectName(QStringLiteral("labInput"));
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setPlaceholderText(
        QStringLiteral("ここにAIの回答を貼り付けてね...\n例：[{'l': '赤色', 'v': 'red'}, ...]"));
    frameLayout->addWidget(m_input);
    column->addWidget(m_inputFrame);

    auto* preview = new QWidget(main);
    preview->setObjectName(QStringLiteral("labPreview"));
    auto* previewLayout = new QVBoxLayout(preview);
    setScaledMargins(previewLayout, 0, 8, 0, 0);
    setScaledSpacing(previewLayout, 8);
    auto* previewTitle = new TextLabel(QStringLiteral("📋 抽出された素材（プレビュー）"), 16, true, Tone::text, preview);
    previewTitle->setObjectName(QStringLiteral("labPreviewTitle"));
    previewLayout->addWidget(previewTitle);
    auto* placeholder = new TextLabel(
        QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！"), 14, false,
        [] { return Tone::withAlpha(Tone::grey(), 0.6); }, preview);
    placeholder->setObjectName(QStringLiteral("labPreviewPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(placeholder, 1);
    column->addWidget(preview, 1);

    auto* footer = new QHBoxLayout;
    setScaledSpacing(footer, 12);
    footer->addStretch(1);
    auto* clear = new TextButton(QStringLiteral("クリア"), main);
    clear->setObjectName(QStringLiteral("labClearButton"));
    footer->addWidget(clear);
    auto* submit = new FilledButton(QStringLiteral("アトリエに一括登録するぜっ！"), Tone::teal, main,
                                    QStringLiteral("auto_awesome"));
    submit->setObjectName(QStringLiteral("labRegisterButton"));
    footer->addWidget(submit);
    column->addLayout(footer);
    connect(clear, &QPushButton::clicked, m_input, &QPlainTextEdit::clear);
    // The import itself is not built yet: registering changes no data.
    return main;
}

void PromptLabScreen::restyle()
{
    if (m_restyling)
        return;
    m_restyling = true;
    m_side->setFixedWidth(scaled(150));
    m_side->setStyleSheet(QStringLiteral("QWidget#labSideBar { background: %1; }")
                              .arg(Tone::css(Tone::withAlpha(argb(currentTheme().secondary), 0.5))));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qMax(1, scaled(14)));
    m_input->setFont(mono);
    m_input->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(Tone::css(Tone::text())));
    m_inputFrame->setFixedHeight(scaled(220));
    restyleTree(this);
    m_restyling = false;
}

void PromptLabScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { restyle(); }, Qt::QueuedConnection);
}
