#include "desktop/studio/chimera_box_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/studio/studio_common_parts.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kPurple = argb(0xFF9C27B0);
const QColor kOrange = argb(Colors::orange);
const QColor kGrey = argb(Colors::grey);
const QColor kRed = argb(Colors::red);
constexpr int kSliderSteps = 1000;

QString labelOf(const Json& record, const QString& fallback = {})
{
    return atelier::textOf(record, {"l"}, fallback);
}

QColor recordColor(const Json& record, const QColor& fallback)
{
    const Json* color = json::present(record, "color");
    if (color && json::isInteger(*color))
        return argb(quint32(json::toInteger(*color)));
    return fallback;
}

bool acceptsMaterial(const QMimeData* data)
{
    return LumivoxMimeData::itemIndexOf(data).has_value() || LumivoxMimeData::recordOf(data).has_value();
}

QToolButton* closeMark(QWidget* parent, const QColor& color, int iconPx)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Icons::icon(QStringLiteral("close"), color, iconPx));
    button->setIconSize(QSize(iconPx, iconPx));
    button->setFixedSize(iconPx + scaled(4), iconPx + scaled(4));
    return button;
}

// A tab of the left column: tinted in its colour with a bar on the right edge when selected.
class ChimeraTabButton : public QAbstractButton {
public:
    ChimeraTabButton(const QString& icon, const QString& text, const QColor& color, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setText(text);
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return QSize(scaled(92), scaled(64)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor tone = isChecked() ? m_color : kGrey;
        if (isChecked()) {
            p.fillRect(rect(), Tone::withAlpha(m_color, 0.12));
            p.fillRect(QRect(width() - scaled(3), 0, scaled(3), height()), m_color);
        }
        const int iconPx = scaled(22);
        QFont f = font();
        f.setPixelSize(qMax(1, scaled(11)));
        f.setBold(true);
        const QFontMetrics fm(f);
        const int top = (height() - iconPx - scaled(4) - fm.height()) / 2;
        p.setPen(tone);
        p.setFont(Icons::font(iconPx));
        p.drawText(QRect(0, top, width(), iconPx), Qt::AlignCenter, m_icon);
        p.setFont(f);
        p.drawText(QRect(0, top + iconPx + scaled(4), width(), fm.height()), Qt::AlignCenter, text());
    }

private:
    QString m_icon;
    QColor m_color;
};

} // namespace

// ---- naming dialog ----

ChimeraNamingDialog::ChimeraNamingDialog(const QString& fusionText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("chimeraNamingDialog"));
    setWindowTitle(QStringLiteral("🦁 キメラの命名"));
    setMinimumWidth(scaled(380));

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("新しいキメラの名前を入力してください："), this);
    prompt->setObjectName(QStringLiteral("chimeraNamePrompt"));
    auto* fieldLabel = new QLabel(QStringLiteral("キメラ名"), this);
    fieldLabel->setObjectName(QStringLiteral("chimeraNameLabel"));
    studio::setPixelFont(fieldLabel, 12, true);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("chimeraNameField"));
    m_field->setPlaceholderText(QStringLiteral("例：サイバー・ドラゴン"));
    fieldLabel->setBuddy(m_field);
    auto* preview = new ElidedLabel(3, this);
    preview->setObjectName(QStringLiteral("chimeraNamePreview"));
    preview->setText(fusionText);
    studio::setPixelFont(preview, 12, false, true);
    studio::setTextColor(preview, kGrey);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("chimeraNameCancel"));
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QStringLiteral("錬成完了"), this);
    confirm->setObjectName(QStringLiteral("chimeraNameConfirm"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    layout->addWidget(prompt);
    layout->addSpacing(scaled(8));
    layout->addWidget(fieldLabel);
    layout->addWidget(m_field);
    layout->addSpacing(scaled(8));
    layout->addWidget(preview);
    layout->addSpacing(scaled(8));
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        const QString name = m_field->text();
        accept();
        emit named(name);
    });
    m_field->setFocus();
}

// A frame that takes material drops (an item index or a record) and shows while one hovers.
class MaterialDropFrame : public HoverDropFrame {
public:
    std::function<void(std::optional<int>, std::optional<Json>)> onDrop;

    using HoverDropFrame::HoverDropFrame;

protected:
    bool accepts(const QMimeData* data) const override { return acceptsMaterial(data); }
    void dropped(const QMimeData* data) override
    {
        if (onDrop)
            onDrop(LumivoxMimeData::itemIndexOf(data), LumivoxMimeData::recordOf(data));
    }
};

// ---- slot A and slot B ----

class ChimeraBoxDesktop::MaterialSlot : public MaterialDropFrame {
public:
    std::function<void()> onClear;

    MaterialSlot(const QString& caption, QWidget* parent)
        : MaterialDropFrame(parent)
        , m_caption(caption)
    {
        setAcceptDrops(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(this);
        m_label = new ElidedLabel(2, this);
        m_label->setObjectName(QStringLiteral("chimeraSlotLabel"));
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
        m_close = closeMark(this, kRed, scaled(14));
        m_close->setObjectName(QStringLiteral("chimeraSlotClear"));
        connect(m_close, &QToolButton::clicked, this, [this] {
            if (onClear)
                onClear();
        });
        applyScale();
        display(std::nullopt);
    }

    void applyScale()
    {
        setMinimumSize(scaled(96), scaled(64));
        layout()->setContentsMargins(scaled(10), scaled(8), scaled(10), scaled(8));
        studio::setPixelFont(m_label, 13, true);
        m_close->setIcon(Icons::icon(QStringLiteral("close"), kRed, scaled(14)));
        m_close->setIconSize(QSize(scaled(14), scaled(14)));
        m_close->setFixedSize(scaled(18), scaled(18));
        placeClose();
    }

    void display(const std::optional<Json>& record)
    {
        m_filled = record.has_value();
        m_label->setText(m_filled ? labelOf(*record) : m_caption);
        studio::setTextColor(m_label, m_filled ? palette().color(QPalette::WindowText) : kGrey);
        m_close->setVisible(m_filled);
        update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        placeClose();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const double radius = scaled(10);
        QColor fill = m_filled ? Tone::withAlpha(kPurple, 0.08) : Tone::withAlpha(kGrey, 0.06);
        QPen pen(m_filled ? Tone::withAlpha(kPurple, 0.6) : Tone::withAlpha(kGrey, 0.5), scaled(1.5));
        if (!m_filled)
            pen.setStyle(Qt::DashLine);
        if (isDragOver()) {
            fill = Tone::withAlpha(kPurple, 0.18);
            pen = QPen(kPurple, scaled(3));
        }
        p.setBrush(fill);
        p.setPen(pen);
        p.drawRoundedRect(box, radius, radius);
    }

private:
    void placeClose() { m_close->move(width() - m_close->width() - scaled(4), scaled(4)); }

    QString m_caption;
    bool m_filled = false;
    ElidedLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
};

// ---- the result slot ----

class ChimeraBoxDesktop::ResultSlot : public RecordDragFrame {
public:
    explicit ResultSlot(QWidget* parent)
        : RecordDragFrame(parent)
    {
        setObjectName(QStringLiteral("chimeraResult"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(this);
        m_label = new ElidedLabel(2, this);
        m_label->setObjectName(QStringLiteral("chimeraResultLabel"));
        m_label->setAlignment(Qt::AlignCenter);
        studio::setTextColor(m_label, Qt::white);
        layout->addWidget(m_label);
        setDragImage([this] { return studio::chipPixmap(m_label->text(), kPurple, Qt::white); });
        connect(this, &RecordDragFrame::dragStarted, this, [this] {
            m_dragging = true;
            display(m_ready, m_result);
        });
        connect(this, &RecordDragFrame::dragFinished, this, [this] {
            m_dragging = false;
            display(m_ready, m_result);
        });
        applyScale();
        display(false, std::nullopt);
    }

    void applyScale()
    {
        setMinimumSize(scaled(96), scaled(64));
        layout()->setContentsMargins(scaled(10), scaled(8), scaled(22), scaled(8));
        studio::setPixelFont(m_label, 13, true);
    }

    // `ready`: both slots filled; `result`: the last chimera.
    void display(bool ready, const std::optional<Json>& result)
    {
        m_ready = ready;
        m_result = result;
        const char* state = m_dragging ? "sent" : result ? "result" : ready ? "ready" : "empty";
        setProperty("state", QString::fromLatin1(state));
        setDraggable(result.has_value() && !m_dragging);
        setCursor(result ? Qt::OpenHandCursor : Qt::ArrowCursor);
        if (result)
            setRecord(*result);
        m_label->setText(result ? labelOf(*result) : QString());
        m_label->setVisible(result.has_value() && !m_dragging);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = scaled(10);
        const QString state = property("state").toString();
        if (state == QLatin1String("sent")) {
            p.setBrush(Tone::withAlpha(kGrey, 0.15));
            p.setPen(QPen(Tone::withAlpha(kGrey, 0.5), scaled(1.5), Qt::DashLine));
            p.drawRoundedRect(box, radius, radius);
            p.setFont(Icons::font(scaled(28)));
            p.setPen(kGrey);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("call_made"));
            return;
        }
        if (state == QLatin1String("empty")) {
            p.setBrush(Tone::withAlpha(kGrey, 0.12));
            p.setPen(QPen(Tone::withAlpha(kGrey, 0.4), scaled(1.5)));
            p.drawRoundedRect(box, radius, radius);
            QFont f = font();
            f.setPixelSize(qMax(1, scaled(28)));
            f.setBold(true);
            p.setFont(f);
            p.setPen(kGrey);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("C"));
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(state == QLatin1String("ready") ? Tone::withAlpha(kPurple, 0.75) : kPurple);
        p.drawRoundedRect(box, radius, radius);
        p.setPen(Qt::white);
        if (state == QLatin1String("ready")) {
            p.setFont(Icons::font(scaled(30)));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("question_mark"));
            return;
        }
        p.setFont(Icons::font(scaled(16)));
        p.drawText(QRectF(box.right() - scaled(22), box.top() + scaled(4), scaled(18), scaled(18)), Qt::AlignCenter,
                   QStringLiteral("auto_awesome"));
    }

private:
    ElidedLabel* m_label = nullptr;
    bool m_ready = false;
    bool m_dragging = false;
    std::optional<Json> m_result;
};

// ---- a chimera history row ----

class ChimeraBoxDesktop::HistoryRow : public RecordDragFrame {
public:
    explicit HistoryRow(QWidget* parent)
        : RecordDragFrame(parent)
    {
        setObjectName(QStringLiteral("chimeraHistoryRow"));
        auto* layout = new QHBoxLayout(this);
        m_badge = new QLabel(this);
        m_badge->setAlignment(Qt::AlignCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_label = new ElidedLabel(1, this);
        m_label->setObjectName(QStringLiteral("chimeraHistoryLabel"));
        m_memo = new ElidedLabel(1, this);
        m_memo->setObjectName(QStringLiteral("chimeraHistoryMemo"));
        studio::setTextColor(m_memo, kGrey);
        texts->addWidget(m_label);
        texts->addWidget(m_memo);
        layout->addWidget(m_badge);
        layout->addLayout(texts, 1);
        setDragImage([this] { return studio::chipPixmap(m_label->text(), kPurple, Qt::white); });
        applyScale();
    }

    void applyScale()
    {
        const int side = scaled(28);
        m_badge->setFixedSize(side, side);
        m_badge->setPixmap(badge(side));
        layout()->setContentsMargins(scaled(6), scaled(4), scaled(6), scaled(4));
        layout()->setSpacing(scaled(8));
        studio::setPixelFont(m_label, 12, true);
        studio::setPixelFont(m_memo, 10);
    }

    void display(const Json& record)
    {
        setRecord(record);
        m_label->setText(labelOf(record));
        m_memo->setText(atelier::textOf(record, {"memo"}));
    }

private:
    static QPixmap badge(int side)
    {
        const qreal dpr = qApp->devicePixelRatio();
        QPixmap pm(QSize(side, side) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kPurple);
        p.drawEllipse(QRectF(0, 0, side, side));
        p.setFont(Icons::font(side * 6 / 10));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("history"));
        return pm;
    }

    QLabel* m_badge = nullptr;
    ElidedLabel* m_label = nullptr;
    ElidedLabel* m_memo = nullptr;
};

// ---- a toy box chip ----

class ChimeraBoxDesktop::ToyChip : public RecordDragFrame {
public:
    std::function<void()> onRemove;

    explicit ToyChip(QWidget* parent)
        : RecordDragFrame(parent)
    {
        setObjectName(QStringLiteral("toyBoxChip"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("toyBoxChipLabel"));
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("toyBoxChipRemove"));
        m_close->setAutoRaise(true);
        m_close->setCursor(Qt::PointingHandCursor);
        connect(m_close, &QToolButton::clicked, this, [this] {
            if (onRemove)
                onRemove();
        });
        layout->addWidget(m_label);
        layout->addWidget(m_close);
        setDragImage([this] { return studio::chipPixmap(m_label->text(), m_color, Qt::white); });
        applyScale();
    }

    void applyScale()
    {
        layout()->setContentsMargins(scaled(10), scaled(3), scaled(4), scaled(3));
        layout()->setSpacing(scaled(2));
        studio::setPixelFont(m_label, 12, true);
        m_close->setIconSize(QSize(scaled(14), scaled(14)));
        m_close->setFixedSize(scaled(20), scaled(20));
        m_close->setIcon(Icons::icon(QStringLiteral("close"), m_color, scaled(14)));
    }

    void display(const Json& entry)
    {
        setRecord(entry);
        m_color = recordColor(entry, kOrange);
        m_label->setText(labelOf(entry, QStringLiteral("無題")));
        m_close->setIcon(Icons::icon(QStringLiteral("close"), m_color, scaled(14)));
        adjustSize();
        update();
    }

    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setBrush(Tone::withAlpha(m_color, 0.10));
        p.setPen(QPen(m_color, scaled(1.5)));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    QLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
    QColor m_color = kOrange;
};

// ---- the toy box drop area ----

class ChimeraBoxDesktop::ToyDropArea : public MaterialDropFrame {
public:
    explicit ToyDropArea(QWidget* parent)
        : MaterialDropFrame(parent)
    {
        setObjectName(QStringLiteral("toyBoxDropArea"));
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const double radius = scaled(10);
        if (isDragOver()) {
            p.setBrush(Tone::withAlpha(kOrange, 0.15));
            p.setPen(QPen(kOrange, scaled(2.5)));
        } else {
            p.setBrush(Tone::withAlpha(kOrange, 0.03));
            p.setPen(QPen(Tone::withAlpha(kGrey, 0.35), scaled(1), Qt::DashLine));
        }
        p.drawRoundedRect(box, radius, radius);
    }

private:
};

// ---- the panel ----

ChimeraBoxDesktop::ChimeraBoxDesktop(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("chimeraBox"));
    setStyleSheet(studio::panelStyleSheet);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* tabs = new QVBoxLayout;
    tabs->setSpacing(0);
    m_fusionTab = new ChimeraTabButton(QStringLiteral("auto_awesome"), QStringLiteral("キメラ錬成"), kPurple, this);
    m_fusionTab->setObjectName(QStringLiteral("chimeraTabFusion"));
    m_toyBoxTab = new ChimeraTabButton(QStringLiteral("inbox"), QStringLiteral("おもちゃ箱"), kOrange, this);
    m_toyBoxTab->setObjectName(QStringLiteral("chimeraTabToyBox"));
    tabs->addWidget(m_fusionTab);
    tabs->addWidget(m_toyBoxTab);
    tabs->addStretch(1);
    row->addLayout(tabs);
    row->addWidget(studio::divider(this, QFrame::VLine));

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildFusionPage());
    m_pages->addWidget(buildToyBoxPage());
    row->addWidget(m_pages, 1);

    connect(m_fusionTab, &QAbstractButton::clicked, this, [this] { setTab(Tab::fusion); });
    connect(m_toyBoxTab, &QAbstractButton::clicked, this, [this] { setTab(Tab::toyBox); });
    connect(&m_controller, &AtelierController::changed, this, &ChimeraBoxDesktop::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &ChimeraBoxDesktop::applyScale);

    setTab(Tab::fusion);
    applyScale();
    refresh();
}

QWidget* ChimeraBoxDesktop::buildFusionPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);

    // The bench: slots and result on top, the weight below.
    auto* bench = new QVBoxLayout;
    auto* slotRow = new QHBoxLayout;
    m_slotA = new MaterialSlot(QStringLiteral("素材A"), page);
    m_slotA->setObjectName(QStringLiteral("chimeraSlotA"));
    m_slotB = new MaterialSlot(QStringLiteral("素材B"), page);
    m_slotB->setObjectName(QStringLiteral("chimeraSlotB"));
    m_resultSlot = new ResultSlot(page);
    m_plus = new QLabel(QStringLiteral("+"), page);
    m_equals = new QLabel(QStringLiteral("="), page);
    for (QLabel* sign : {m_plus, m_equals}) {
        sign->setAlignment(Qt::AlignCenter);
        studio::setTextColor(sign, kGrey);
    }
    slotRow->addWidget(m_slotA, 1);
    slotRow->addWidget(m_plus);
    slotRow->addWidget(m_slotB, 1);
    slotRow->addWidget(m_equals);
    slotRow->addWidget(m_resultSlot, 1);
    bench->addLayout(slotRow, 1);

    auto* percents = new QHBoxLayout;
    m_percentA = new QLabel(page);
    m_percentA->setObjectName(QStringLiteral("chimeraPercentA"));
    m_percentB = new QLabel(page);
    m_percentB->setObjectName(QStringLiteral("chimeraPercentB"));
    percents->addWidget(m_percentA);
    percents->addStretch(1);
    percents->addWidget(m_percentB);

    auto* sliderRow = new QHBoxLayout;
    auto* sliderColumn = new QVBoxLayout;
    sliderColumn->setSpacing(0);
    m_slider = new QSlider(Qt::Horizontal, page);
    m_slider->setObjectName(QStringLiteral("chimeraWeightSlider"));
    m_slider->setRange(0, kSliderSteps);
    m_slider->setValue(kSliderSteps / 2);
    sliderColumn->addLayout(percents);
    sliderColumn->addWidget(m_slider);
    m_fuseButton = new QPushButton(QStringLiteral("錬成実行"), page);
    m_fuseButton->setObjectName(QStringLiteral("chimeraFuseButton"));
    m_fuseButton->setCursor(Qt::PointingHandCursor);
    sliderRow->addLayout(sliderColumn, 1);
    sliderRow->addWidget(m_fuseButton);
    bench->addLayout(sliderRow);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { setWeightB(double(value) / kSliderSteps); });
    connect(m_fuseButton, &QPushButton::clicked, this, &ChimeraBoxDesktop::_executeFusion);
    m_slotA->onDrop = [this](std::optional<int> index, std::optional<Json> record) {
        if (auto dropped = droppedRecord(index, std::move(record))) {
            m_materialA = std::move(dropped);
            refreshBench();
        }
    };
    m_slotB->onDrop = [this](std::optional<int> index, std::optional<Json> record) {
        if (auto dropped = droppedRecord(index, std::move(record))) {
            m_materialB = std::move(dropped);
            refreshBench();
        }
    };
    m_slotA->onClear = [this] {
        m_materialA.reset();
        refreshBench();
    };
    m_slotB->onClear = [this] {
        m_materialB.reset();
        refreshBench();
    };
    connect(m_resultSlot, &RecordDragFrame::dragFinished, this, [this](bool accepted) {
        if (accepted)
            _chimeraSent();
    });

    // The history beside it.
    auto* historyColumn = new QVBoxLayout;
    m_historyHeader = new QLabel(QStringLiteral("📜 錬成履歴"), page);
    m_historyHeader->setObjectName(QStringLiteral("chimeraHistoryHeader"));
    m_historyEmpty = new QLabel(QStringLiteral("履歴なし"), page);
    m_historyEmpty->setObjectName(QStringLiteral("chimeraHistoryEmpty"));
    m_historyEmpty->setAlignment(Qt::AlignCenter);
    studio::setTextColor(m_historyEmpty, kGrey);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("chimeraHistoryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyList = new QWidget(scroll);
    m_historyList->setObjectName(QStringLiteral("chimeraHistoryList"));
    m_historyLayout = new QVBoxLayout(m_historyList);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(0);
    m_historyLayout->addStretch(1);
    scroll->setWidget(m_historyList);
    m_historyScroll = scroll;
    historyColumn->addWidget(m_historyHeader);
    historyColumn->addWidget(m_historyEmpty, 1);
    historyColumn->addWidget(scroll, 1);

    row->addLayout(bench, 5);
    row->addWidget(studio::divider(page, QFrame::VLine));
    row->addLayout(historyColumn, 2);
    return page;
}

QWidget* ChimeraBoxDesktop::buildToyBoxPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);

    auto* header = new QHBoxLayout;
    m_toyBoxHeader = new QLabel(QStringLiteral("📦 一時保管エリア"), page);
    m_toyBoxHeader->setObjectName(QStringLiteral("toyBoxHeader"));
    m_destinationCaption = new QLabel(QStringLiteral("送り先:"), page);
    auto* chipsScroll = new QScrollArea(page);
    chipsScroll->setObjectName(QStringLiteral("toyBoxDestinations"));
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_destinationRow = new QWidget(chipsScroll);
    auto* chipsLayout = new QHBoxLayout(m_destinationRow);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->addStretch(1);
    chipsScroll->setWidget(m_destinationRow);
    header->addWidget(m_toyBoxHeader);
    header->addSpacing(scaled(16));
    header->addWidget(m_destinationCaption);
    header->addWidget(chipsScroll, 1);
    column->addLayout(header);

    m_dropArea = new ToyDropArea(page);
    auto* areaLayout = new QVBoxLayout(m_dropArea);
    m_toyBoxEmpty = new QLabel(QStringLiteral("ここに素材を退避"), m_dropArea);
    m_toyBoxEmpty->setObjectName(QStringLiteral("toyBoxEmpty"));
    m_toyBoxEmpty->setAlignment(Qt::AlignCenter);
    studio::setTextColor(m_toyBoxEmpty, kGrey);
    auto* scroll = new QScrollArea(m_dropArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_toyChipsBox = new QWidget(scroll);
    m_toyChipsBox->setObjectName(QStringLiteral("toyBoxChips"));
    m_toyChipsBox->setAutoFillBackground(false);
    m_toyChipsLayout = new StudioFlowLayout(m_toyChipsBox);
    scroll->setWidget(m_toyChipsBox);
    m_toyChipsScroll = scroll;
    areaLayout->addWidget(m_toyBoxEmpty, 1);
    areaLayout->addWidget(scroll, 1);
    m_dropArea->onDrop = [this](std::optional<int> index, std::optional<Json> record) {
        if (auto dropped = droppedRecord(index, std::move(record)))
            m_controller.addToToyBox(*dropped);
    };
    column->addWidget(m_dropArea, 1);
    return page;
}

void ChimeraBoxDesktop::applyScale()
{
    for (QAbstractButton* tab : {m_fusionTab, m_toyBoxTab})
        tab->updateGeometry();
    m_slotA->applyScale();
    m_slotB->applyScale();
    m_resultSlot->applyScale();
    for (QLabel* sign : {m_plus, m_equals})
        studio::setPixelFont(sign, 28, true);
    for (QLabel* percent : {m_percentA, m_percentB})
        studio::setPixelFont(percent, 11, true);
    studio::setPixelFont(m_fuseButton, 13, true);
    m_fuseButton->setIcon(Icons::icon(QStringLiteral("auto_awesome"), Qt::white, scaled(18)));
    m_fuseButton->setIconSize(QSize(scaled(18), scaled(18)));
    m_fuseButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: %2px; padding: %3px %4px; }"
                                               "QPushButton:disabled { background: %5; color: %6; }")
                                    .arg(kPurple.name(), QString::number(scaled(8)), QString::number(scaled(8)),
                                         QString::number(scaled(16)), Tone::withAlpha(kGrey, 0.3).name(QColor::HexArgb),
                                         kGrey.name()));
    studio::setPixelFont(m_historyHeader, 13, true);
    studio::setPixelFont(m_historyEmpty, 12);
    studio::setPixelFont(m_toyBoxHeader, 13, true);
    studio::setPixelFont(m_destinationCaption, 12, true);
    studio::setPixelFont(m_toyBoxEmpty, 13);
    m_toyChipsLayout->setSpacingBoth(scaled(6));
    for (HistoryRow* row : m_historyRows)
        row->applyScale();
    for (ToyChip* chip : m_toyChips)
        chip->applyScale();
    refresh();
}

void ChimeraBoxDesktop::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new theme arrives as a palette change; the colours set on the children follow it.
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { applyScale(); }, Qt::QueuedConnection);
}

void ChimeraBoxDesktop::setTab(Tab tab)
{
    m_tab = tab;
    m_fusionTab->setChecked(tab == Tab::fusion);
    m_toyBoxTab->setChecked(tab == Tab::toyBox);
    m_pages->setCurrentIndex(tab == Tab::fusion ? 0 : 1);
}

void ChimeraBoxDesktop::refresh()
{
    refreshBench();
    refreshHistory();
    refreshToyBox();
}

void ChimeraBoxDesktop::refreshBench()
{
    m_slotA->display(m_materialA);
    m_slotB->display(m_materialB);
    const bool ready = m_materialA && m_materialB;
    m_resultSlot->display(ready, m_result);
    m_fuseButton->setEnabled(ready);
    // Shown from the slider value itself, so they may differ by one from the two-decimal weights.
    m_percentA->setText(QStringLiteral("A: %1%").arg(std::lround((1.0 - m_weightB) * 100.0)));
    m_percentB->setText(QStringLiteral("B: %1%").arg(std::lround(m_weightB * 100.0)));
}

void ChimeraBoxDesktop::refreshHistory()
{
    const auto& history = m_controller.chimeraHistory();
    const int count = int(history.size());
    while (int(m_historyRows.size()) < count) {
        auto* row = new HistoryRow(m_historyList);
        m_historyLayout->insertWidget(int(m_historyRows.size()), row);
        m_historyRows.push_back(row);
    }
    for (int i = 0; i < int(m_historyRows.size()); ++i) {
        HistoryRow* row = m_historyRows[i];
        if (i < count)
            row->display(history[count - 1 - i]); // newest first
        row->setVisible(i < count);
    }
    m_historyEmpty->setVisible(count == 0);
    m_historyScroll->setVisible(count > 0);
}

void ChimeraBoxDesktop::refreshToyBox()
{
    // Destination chips, one per category.
    const auto& categories = m_controller.categories();
    const int categoryCount = int(categories.size());
    auto* chipsLayout = static_cast<QHBoxLayout*>(m_destinationRow->layout());
    while (int(m_destinationChips.size()) < categoryCount) {
        const int index = int(m_destinationChips.size());
        auto* chip = new QPushButton(m_destinationRow);
        chip->setObjectName(QStringLiteral("toyBoxDestinationChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, index] {
            m_destination = index;
            refreshToyBox();
        });
        chipsLayout->insertWidget(index, chip);
        m_destinationChips.push_back(chip);
    }
    const QString chipStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; padding: %3px %4px;"
                       " background: transparent; }"
                       "QPushButton:checked { background: %5; border-color: %6; color: white; }")
            .arg(Tone::withAlpha(kGrey, 0.5).name(QColor::HexArgb), QString::number(scaled(12)),
                 QString::number(scaled(3)), QString::number(scaled(10)), kOrange.name(), kOrange.name());
    for (int i = 0; i < int(m_destinationChips.size()); ++i) {
        QPushButton* chip = m_destinationChips[i];
        if (i < categoryCount) {
            chip->setText(json::qs(json::stringOr(categories[i], "name")));
            chip->setChecked(i == m_destination);
            chip->setStyleSheet(chipStyle);
            studio::setPixelFont(chip, 12, i == m_destination);
        }
        chip->setVisible(i < categoryCount);
    }

    // Entries as chips in list order.
    const auto& toyBox = m_controller.toyBox();
    const int count = int(toyBox.size());
    while (int(m_toyChips.size()) < count) {
        const int index = int(m_toyChips.size());
        auto* chip = new ToyChip(m_toyChipsBox);
        chip->onRemove = [this, index] { m_controller.removeFromToyBox(index); };
        connect(chip, &RecordDragFrame::clicked, this, [this, index] { _transfer(index); });
        m_toyChipsLayout->addWidget(chip);
        m_toyChips.push_back(chip);
    }
    for (int i = 0; i < int(m_toyChips.size()); ++i) {
        if (i < count)
            m_toyChips[i]->display(toyBox[i]);
        m_toyChips[i]->setVisible(i < count);
    }
    m_toyBoxEmpty->setVisible(count == 0);
    m_toyChipsScroll->setVisible(count > 0);
    m_toyChipsLayout->invalidate();
}

void ChimeraBoxDesktop::setWeightB(double weight)
{
    m_weightB = weight;
    const int position = int(std::lround(weight * kSliderSteps));
    if (m_slider->value() != position)
        m_slider->setValue(position);
    refreshBench();
}

std::optional<Json> ChimeraBoxDesktop::droppedRecord(std::optional<int> itemIndex, std::optional<Json> record) const
{
    if (record)
        return record;
    if (itemIndex) {
        const Json& items = m_controller.currentItems();
        if (items.is_array() && *itemIndex >= 0 && *itemIndex < int(items.size()))
            return items[size_t(*itemIndex)];
    }
    return std::nullopt;
}

void ChimeraBoxDesktop::_executeFusion()
{
    if (!m_materialA || !m_materialB)
        return;
    const fusion::Result result = fusion::fuse(*m_materialA, *m_materialB, m_weightB);
    auto* dialog = new ChimeraNamingDialog(result.text, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ChimeraNamingDialog::named, this,
            [this, result](const QString& name) { _completeFusion(result, name); });
    dialog->open();
}

void ChimeraBoxDesktop::_completeFusion(const fusion::Result& result, const QString& name)
{
    // The name is kept exactly as typed; only an empty one cancels.
    if (name.isEmpty() || !m_materialA || !m_materialB)
        return;
    const Json record = fusion::chimeraRecord(result, name);
    m_controller.addChimera(record);
    m_result = record;
    m_materialA.reset();
    m_materialB.reset();
    setWeightB(0.5);
}

void ChimeraBoxDesktop::_transfer(int toyBoxIndex)
{
    m_controller.onAcceptSource(toyBoxIndex, m_destination);
    Notice::show(this, QStringLiteral("素材を移送しました"), 1000);
}

void ChimeraBoxDesktop::_chimeraSent()
{
    m_result.reset();
    refreshBench();
    Notice::show(this, QStringLiteral("キメラをキャンバスへ送出しました"));
}
