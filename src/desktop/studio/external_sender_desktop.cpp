#include "desktop/studio/external_sender_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "core/services/storage_service.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

const QColor kGrey = argb(Colors::grey);
const QColor kBlue = argb(Colors::blue);
const QColor kTeal = argb(0xFF009688);
const QColor kRedAccent = argb(0xFFFF5252);
const QColor kOrange = argb(Colors::orange);
const QColor kAmber = argb(0xFFFFA000);
const QColor kBlueGrey = argb(0xFF607D8B);

// Windows of the mini remote, in logical pixels.
constexpr int kRemoteWidth = 550;
constexpr int kRemoteHeight = 500;

// The labels of a stored set, as one line of the side bar.
QString setSummary(const QString& set)
{
    QStringList labels;
    const auto parsed = json::parse(set);
    if (parsed && parsed->is_array()) {
        for (const Json& element : *parsed) {
            if (!element.is_null())
                labels << atelier::textOf(element, {"l"});
        }
    }
    const QString joined = labels.join(QStringLiteral(", "));
    return joined.isEmpty() ? QStringLiteral("(空)") : joined;
}

// The frame of a slot group, tinted in the group's colour.
class GroupFrame : public QFrame {
public:
    GroupFrame(const QColor& color, QWidget* parent)
        : QFrame(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = scaled(10);
        p.setBrush(Tone::withAlpha(m_color, 0.05));
        p.setPen(QPen(Tone::withAlpha(m_color, 0.55), scaled(1.5)));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

private:
    QColor m_color;
};

// A clickable line of the side bar.
class ListLine : public QFrame {
public:
    std::function<void()> onClick;

    explicit ListLine(QWidget* parent)
        : QFrame(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), Tone::withAlpha(Tone::highlight(), 0.08));
        }
    }
};

} // namespace

// ---- picker ----

SlotPickerDialog::SlotPickerDialog(const std::vector<Json>& workFolders, const QString& role, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pcPicker"));
    setWindowTitle(role + QStringLiteral(" を選択"));
    resize(scaled(460), scaled(420));

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);

    auto* clear = new QPushButton(QStringLiteral("❌ 解除"), content);
    clear->setObjectName(QStringLiteral("pickerClear"));
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, [this] { choose(Json(nullptr)); });
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(clear);
    clearRow->addStretch(1);
    list->addLayout(clearRow);

    const QString chipStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px;"
                       " padding: %3px %4px; background: %5; }")
            .arg(Tone::css(Tone::withAlpha(kGrey, 0.5)), QString::number(scaled(12)), QString::number(scaled(4)),
                 QString::number(scaled(10)), Tone::css(Tone::withAlpha(Tone::highlight(), 0.06)));
    clear->setStyleSheet(chipStyle);
    for (const Json& folder : workFolders) {
        const Json* items = json::present(folder, "items");
        std::vector<const Json*> works;
        if (items && items->is_array()) {
            for (const Json& work : *items) {
                if (work.is_object())
                    works.push_back(&work);
            }
        }
        if (works.empty())
            continue;
        auto* name = new QLabel(json::qs(json::stringOr(folder, "name")), content);
        name->setObjectName(QStringLiteral("pickerFolder"));
        studio::setPixelFont(name, 13, true);
        list->addWidget(name);
        auto* chips = new QWidget(content);
        auto* flow = new StudioFlowLayout(chips, scaled(6));
        for (const Json* work : works) {
            auto* chip = new QPushButton(atelier::textOf(*work, {"l", "name"}), chips);
            chip->setObjectName(QStringLiteral("pickerWork"));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(chipStyle);
            const Json record = *work;
            connect(chip, &QPushButton::clicked, this, [this, record] { choose(record); });
            flow->addWidget(chip);
        }
        list->addWidget(chips);
        list->addWidget(studio::divider(content));
    }
    list->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("pickerClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

bool SlotPickerDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_wasActive = true;
    else if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible())
        QTimer::singleShot(0, this, &QDialog::reject);
    return QDialog::event(event);
}

void SlotPickerDialog::choose(const Json& record)
{
    emit chosen(record);
    accept();
}

// ---- side bar list ----

class ExternalSenderDesktop::ListPanel : public QScrollArea {
public:
    std::function<void(const QString&)> onLoad;
    std::function<void(const QString&)> onDelete;

    ListPanel(const QString& key, bool oldestFirst, QWidget* parent)
        : QScrollArea(parent)
        , m_key(key)
        , m_oldestFirst(oldestFirst)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget(this);
        m_layout = new QVBoxLayout(content);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        m_empty = new QLabel(QStringLiteral("データなし"), content);
        m_empty->setObjectName(QStringLiteral("studioListEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        studio::setTextColor(m_empty, kGrey);
        m_layout->addWidget(m_empty);
        m_layout->addStretch(1);
        setWidget(content);
    }

    // Rereads the stored list and shows it.
    void reload(StorageService& storage)
    {
        QStringList sets;
        try {
            sets = storage.getStringList(m_key).value_or(QStringList());
        } catch (const StorageKindError&) {
            // A value of another kind reads as no list.
        }
        if (m_oldestFirst)
            std::reverse(sets.begin(), sets.end());
        const int count = int(sets.size());
        while (int(m_lines.size()) < count)
            addLine();
        for (int i = 0; i < int(m_lines.size()); ++i) {
            Line& line = m_lines[i];
            if (i < count) {
                line.set = sets[i];
                line.label->setText(setSummary(sets[i]));
            }
            line.frame->setVisible(i < count);
        }
        m_empty->setVisible(count == 0);
        applyScale();
    }

    void applyScale()
    {
        studio::setPixelFont(m_empty, 12);
        for (Line& line : m_lines) {
            studio::setPixelFont(line.label, 12);
            line.frame->layout()->setContentsMargins(scaled(8), scaled(6), scaled(4), scaled(6));
            if (line.remove) {
                line.remove->setIcon(Icons::icon(QStringLiteral("delete"), kGrey, scaled(16)));
                line.remove->setIconSize(QSize(scaled(16), scaled(16)));
            }
        }
    }

    // The texts of the visible lines, top to bottom.
    QStringList lineSets() const
    {
        QStringList out;
        for (const Line& line : m_lines) {
            if (!line.frame->isHidden())
                out << line.set;
        }
        return out;
    }

private:
    struct Line {
        ListLine* frame = nullptr;
        ElidedLabel* label = nullptr;
        QToolButton* remove = nullptr;
        QString set;
    };

    void addLine()
    {
        const int index = int(m_lines.size());
        auto* frame = new ListLine(widget());
        frame->setObjectName(QStringLiteral("studioListLine"));
        auto* column = new QVBoxLayout(frame);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        auto* label = new ElidedLabel(2, frame);
        label->setObjectName(QStringLiteral("studioListText"));
        row->addWidget(label, 1);
        QToolButton* remove = nullptr;
        if (onDelete) {
            remove = new QToolButton(frame);
            remove->setObjectName(QStringLiteral("favoriteDelete"));
            remove->setAutoRaise(true);
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this, [this, index] {
                if (onDelete)
                    onDelete(m_lines[index].set);
            });
            row->addWidget(remove, 0, Qt::AlignTop);
        }
        column->addLayout(row);
        column->addSpacing(scaled(4));
        column->addWidget(studio::divider(frame));
        frame->onClick = [this, index] {
            if (onLoad)
                onLoad(m_lines[index].set);
        };
        m_layout->insertWidget(index, frame);
        m_lines.push_back({frame, label, remove, QString()});
    }

    QString m_key;
    bool m_oldestFirst;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_empty = nullptr;
    std::vector<Line> m_lines;
};

// ---- keep area ----

class ExternalSenderDesktop::KeepCard : public RecordDragFrame {
public:
    std::function<void()> onRemove;

    explicit KeepCard(QWidget* parent)
        : RecordDragFrame(parent)
    {
        setObjectName(QStringLiteral("keepCard"));
        auto* row = new QHBoxLayout(this);
        m_label = new ElidedLabel(1, this);
        m_label->setObjectName(QStringLiteral("keepCardLabel"));
        m_remove = new QToolButton(this);
        m_remove->setObjectName(QStringLiteral("keepCardRemove"));
        m_remove->setAutoRaise(true);
        m_remove->setCursor(Qt::PointingHandCursor);
        connect(m_remove, &QToolButton::clicked, this, [this] {
            if (onRemove)
                onRemove();
        });
        row->addWidget(m_label, 1);
        row->addWidget(m_remove);
        setDragImage([this] { return studio::chipPixmap(m_label->text(), Tone::highlight(), Qt::white); });
        applyScale();
    }

    void applyScale()
    {
        layout()->setContentsMargins(scaled(8), scaled(4), scaled(2), scaled(4));
        studio::setPixelFont(m_label, 12, true);
        m_remove->setIcon(Icons::icon(QStringLiteral("close"), kGrey, scaled(14)));
        m_remove->setIconSize(QSize(scaled(14), scaled(14)));
        m_remove->setFixedSize(scaled(20), scaled(20));
    }

    void display(const Json& record)
    {
        setRecord(record);
        m_label->setText(atelier::textOf(record, {"l"}));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(argb(currentTheme().card));
        p.setPen(QPen(argb(currentTheme().divider), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), scaled(6), scaled(6));
    }

private:
    ElidedLabel* m_label = nullptr;
    QToolButton* m_remove = nullptr;
};

class ExternalSenderDesktop::KeepArea : public HoverDropFrame {
public:
    std::function<void(const Json&)> onDrop;
    std::function<void(int)> onRemove;

    explicit KeepArea(QWidget* parent)
        : HoverDropFrame(parent)
    {
        setObjectName(QStringLiteral("keepArea"));
        setAcceptDrops(true);
        auto* layout = new QVBoxLayout(this);
        m_empty = new QLabel(QStringLiteral("作品をここに\nドラッグしてキープ"), this);
        m_empty->setObjectName(QStringLiteral("keepEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        studio::setTextColor(m_empty, kGrey);
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget(m_scroll);
        content->setAutoFillBackground(false);
        m_cardsLayout = new QVBoxLayout(content);
        m_cardsLayout->setContentsMargins(0, 0, 0, 0);
        m_cardsLayout->addStretch(1);
        m_scroll->setWidget(content);
        layout->addWidget(m_empty, 1);
        layout->addWidget(m_scroll, 1);
        applyScale();
    }

    void applyScale()
    {
        layout()->setContentsMargins(scaled(4), scaled(4), scaled(4), scaled(4));
        m_cardsLayout->setSpacing(scaled(4));
        studio::setPixelFont(m_empty, 11);
        for (KeepCard* card : m_cards)
            card->applyScale();
    }

    void display(const std::vector<Json>& records)
    {
        const int count = int(records.size());
        while (int(m_cards.size()) < count) {
            const int index = int(m_cards.size());
            auto* card = new KeepCard(m_scroll->widget());
            card->onRemove = [this, index] {
                if (onRemove)
                    onRemove(index);
            };
            m_cardsLayout->insertWidget(index, card);
            m_cards.push_back(card);
        }
        for (int i = 0; i < int(m_cards.size()); ++i) {
            if (i < count)
                m_cards[i]->display(records[i]);
            m_cards[i]->setVisible(i < count);
        }
        m_empty->setVisible(count == 0);
        m_scroll->setVisible(count > 0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = Tone::highlight();
        p.setBrush(isDragOver() ? Tone::withAlpha(tint, 0.18) : Tone::withAlpha(kGrey, 0.05));
        p.setPen(QPen(isDragOver() ? tint : Tone::withAlpha(kGrey, 0.35), isDragOver() ? scaled(2) : 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), scaled(8), scaled(8));
    }

    bool accepts(const QMimeData* data) const override { return LumivoxMimeData::recordOf(data).has_value(); }
    void dropped(const QMimeData* data) override
    {
        if (onDrop)
            onDrop(*LumivoxMimeData::recordOf(data));
    }

private:
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    std::vector<KeepCard*> m_cards;
};

// ---- the panel ----

ExternalSenderDesktop::ExternalSenderDesktop(AtelierController& controller, StorageService& storage, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_storage(storage)
    , m_sectors{{
          {QStringLiteral("プライム"), QStringLiteral("star"), QStringLiteral("prime")},
          {QStringLiteral("セカンド"), QStringLiteral("auto_awesome"), QStringLiteral("second")},
          {QStringLiteral("ブリッジ"), QStringLiteral("layers"), QStringLiteral("bridge")},
          {QStringLiteral("ディテール"), QStringLiteral("flare"), QStringLiteral("detail")},
          {QStringLiteral("リミット"), QStringLiteral("block"), QStringLiteral("limit")},
          {QStringLiteral("トレース"), QStringLiteral("grain"), QStringLiteral("trace")},
      }}
{
    setObjectName(QStringLiteral("externalSender"));
    setStyleSheet(studio::panelStyleSheet);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideBar());
    row->addWidget(studio::divider(this, QFrame::VLine));
    row->addWidget(buildCentre(), 1);
    row->addWidget(studio::divider(this, QFrame::VLine));
    row->addWidget(buildActions());

    connect(&m_controller, &AtelierController::changed, this, &ExternalSenderDesktop::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &ExternalSenderDesktop::applyScale);

    setSideTab(SideTab::favorites);
    refreshKeep();
    applyScale();
}

ExternalSenderDesktop::~ExternalSenderDesktop()
{
    // Leaving the works view must not leave the user in the small window without its button.
    if (!m_remote)
        return;
    QWidget* host = window();
    if (host == this)
        return;
    const WindowState state = *m_remote;
    QPointer<QWidget> guard(host);
    QTimer::singleShot(0, host, [guard, state] {
        if (guard)
            restoreWindow(guard, state);
    });
}

QWidget* ExternalSenderDesktop::buildSideBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("senderSideBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    m_favoritesTab = new QPushButton(QStringLiteral("⭐ お気に入り"), bar);
    m_favoritesTab->setObjectName(QStringLiteral("favoritesTab"));
    m_historyTab = new QPushButton(QStringLiteral("🕒 履歴"), bar);
    m_historyTab->setObjectName(QStringLiteral("historyTab"));
    for (QPushButton* tab : {m_favoritesTab, m_historyTab}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(tab, 1);
    }
    column->addLayout(tabs);

    m_lists = new QStackedWidget(bar);
    m_favoritesList = new ListPanel(QStringLiteral("studio_favorites"), false, m_lists);
    m_favoritesList->setObjectName(QStringLiteral("favoritesList"));
    m_historyList = new ListPanel(QStringLiteral("studio_history"), true, m_lists);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_favoritesList->onDelete = [this](const QString& set) {
        m_controller.removeFromFavorites(set);
        refresh();
    };
    for (ListPanel* list : {m_favoritesList, m_historyList}) {
        list->onLoad = [this](const QString& set) { _loadSet(set); };
        m_lists->addWidget(list);
    }
    column->addWidget(m_lists, 1);

    connect(m_favoritesTab, &QPushButton::clicked, this, [this] { setSideTab(SideTab::favorites); });
    connect(m_historyTab, &QPushButton::clicked, this, [this] { setSideTab(SideTab::history); });
    return bar;
}

QWidget* ExternalSenderDesktop::buildCentre()
{
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    auto* chips = new QHBoxLayout;
    chips->addStretch(1);
    const std::array<std::pair<QString, QString>, 4> modes{{
        {QStringLiteral("単体"), QStringLiteral("looks_one")},
        {QStringLiteral("AB合体"), QStringLiteral("join_left")},
        {QStringLiteral("BC合体"), QStringLiteral("join_right")},
        {QStringLiteral("全合体"), QStringLiteral("join_full")},
    }};
    const std::array<const char*, 4> names{"modeSingle", "modeAb", "modeBc", "modeAll"};
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QPushButton(modes[size_t(i)].first, centre);
        chip->setObjectName(QString::fromLatin1(names[size_t(i)]));
        chip->setProperty("iconName", modes[size_t(i)].second);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { setCombineMode(CombineMode(i)); });
        chips->addWidget(chip);
        m_modeChips[size_t(i)] = chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_deck = new QWidget(centre);
    m_deck->setObjectName(QStringLiteral("senderDeck"));
    m_deckLayout = new QVBoxLayout(m_deck);
    m_deckLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_deck, 1);
    return centre;
}

QWidget* ExternalSenderDesktop::buildActions()
{
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("senderActions"));
    auto* column = new QVBoxLayout(actions);

    auto makeAction = [actions](const QString& text, const char* name) {
        auto* button = new QToolButton(actions);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    m_saveButton = makeAction(QStringLiteral("セット保存"), "saveFavoriteButton");
    m_sendButton = makeAction(QStringLiteral("SEND TO AI"), "sendToAiButton");
    m_remoteButton = makeAction(QStringLiteral("Mini Remote"), "miniRemoteButton");
    m_remoteButton->setCheckable(true);
    column->addWidget(m_saveButton);
    column->addWidget(m_sendButton);
    column->addWidget(m_remoteButton);
    column->addWidget(studio::divider(actions));

    m_keepCaption = new QLabel(QStringLiteral("📦 KEEP WORKS"), actions);
    m_keepCaption->setObjectName(QStringLiteral("keepCaption"));
    column->addWidget(m_keepCaption);
    m_keepArea = new KeepArea(actions);
    m_keepArea->onDrop = [this](const Json& record) {
        m_keepList.push_back(record);
        refreshKeep();
        Notice::show(this, QStringLiteral("作品をキープしました"));
    };
    m_keepArea->onRemove = [this](int index) {
        if (index >= 0 && index < int(m_keepList.size()))
            m_keepList.erase(m_keepList.begin() + index);
        refreshKeep();
    };
    column->addWidget(m_keepArea, 1);

    m_settingsButton = new QToolButton(actions);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setToolTip(QStringLiteral("設定"));
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setEnabled(false);
    column->addWidget(m_settingsButton, 0, Qt::AlignHCenter);

    connect(m_saveButton, &QToolButton::clicked, this, &ExternalSenderDesktop::_saveToFavorites);
    connect(m_sendButton, &QToolButton::clicked, this, &ExternalSenderDesktop::dispatch);
    connect(m_remoteButton, &QToolButton::clicked, this, &ExternalSenderDesktop::toggleMiniRemote);
    return actions;
}

void ExternalSenderDesktop::applyScale()
{
    const QString tabStyle = QStringLiteral("QPushButton { border: none; border-bottom: %1px solid transparent;"
                                            " padding: %2px; background: transparent; color: %3; }"
                                            "QPushButton:checked { border-bottom-color: %4; color: %5; }")
                                 .arg(QString::number(scaled(2)), QString::number(scaled(6)), Tone::css(kGrey),
                                      Tone::css(Tone::highlight()), Tone::css(argb(currentTheme().onBackground)));
    for (QPushButton* tab : {m_favoritesTab, m_historyTab}) {
        tab->setStyleSheet(tabStyle);
        studio::setPixelFont(tab, 12, true);
    }
    m_favoritesList->applyScale();
    m_historyList->applyScale();
    m_lists->parentWidget()->setFixedWidth(scaled(190));
    for (auto [button, icon, color] :
         {std::tuple{m_saveButton, "star", kAmber}, std::tuple{m_sendButton, "send", kBlue},
          std::tuple{m_remoteButton, "settings_remote", kBlueGrey}}) {
        button->setIcon(Icons::icon(QString::fromLatin1(icon), Qt::white, scaled(18)));
        button->setIconSize(QSize(scaled(18), scaled(18)));
        studio::setPixelFont(button, 12, true);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none;"
                                             " border-radius: %2px; padding: %3px %4px; }"
                                             "QToolButton:checked { background: %5; }")
                                  .arg(Tone::css(color), QString::number(scaled(8)), QString::number(scaled(7)),
                                       QString::number(scaled(8)), Tone::css(color.darker(140))));
    }
    m_keepArea->parentWidget()->setFixedWidth(scaled(160));
    studio::setPixelFont(m_keepCaption, 11, true);
    m_keepArea->applyScale();
    m_settingsButton->setIcon(Icons::icon(QStringLiteral("settings"), kGrey, scaled(20)));
    m_settingsButton->setIconSize(QSize(scaled(20), scaled(20)));
    refreshModeChips();
    rebuildDeck();
    refresh();
}

void ExternalSenderDesktop::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new theme arrives as a palette change; the colours set on the children follow it.
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { applyScale(); }, Qt::QueuedConnection);
}

void ExternalSenderDesktop::refresh()
{
    m_favoritesList->reload(m_storage);
    m_historyList->reload(m_storage);
}

void ExternalSenderDesktop::setSideTab(SideTab tab)
{
    m_sideTab = tab;
    m_favoritesTab->setChecked(tab == SideTab::favorites);
    m_historyTab->setChecked(tab == SideTab::history);
    m_lists->setCurrentWidget(tab == SideTab::favorites ? m_favoritesList : m_historyList);
    refresh();
}

void ExternalSenderDesktop::setCombineMode(CombineMode mode)
{
    m_mode = mode;
    refreshModeChips();
    rebuildDeck();
}

void ExternalSenderDesktop::refreshModeChips()
{
    const QColor tint = Tone::highlight();
    // In a dark theme the highlight is the background itself; a light rim keeps the chip's outline.
    const QColor rim = currentTheme().isDark() ? Tone::withAlpha(Qt::white, 0.7) : tint;
    for (int i = 0; i < 4; ++i) {
        QPushButton* chip = m_modeChips[size_t(i)];
        const bool selected = int(m_mode) == i;
        chip->setChecked(selected);
        const QString icon = chip->property("iconName").toString();
        chip->setIcon(Icons::icon(icon, selected ? QColor(Qt::white) : kGrey, scaled(16)));
        chip->setIconSize(QSize(scaled(16), scaled(16)));
        studio::setPixelFont(chip, 12, selected);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px;"
                                           " padding: %3px %4px; background: transparent; }"
                                           "QPushButton:checked { background: %5; border-color: %6; color: white; }")
                                .arg(Tone::css(Tone::withAlpha(kGrey, 0.5)), QString::number(scaled(14)),
                                     QString::number(scaled(4)), QString::number(scaled(12)), Tone::css(tint),
                                     Tone::css(rim)));
    }
}

void ExternalSenderDesktop::rebuildDeck()
{
    // The deck is rebuilt only when the mode (or the scale) changes; the cards follow the slots themselves.
    while (QLayoutItem* item = m_deckLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::vector<Group> groups;
    switch (m_mode) {
    case CombineMode::single:
        groups = {{QStringLiteral("PRIME"), {0, 1}, kBlue, 1, false},
                  {QStringLiteral("DECOR"), {2, 3}, kTeal, 1, false},
                  {QStringLiteral("LIMIT"), {4, 5}, kRedAccent, 1, false}};
        break;
    case CombineMode::ab:
        groups = {{QStringLiteral("POSITIVE ALLIANCE"), {0, 1, 2, 3}, kBlue, 2, true},
                  {QStringLiteral("LIMIT"), {4, 5}, kRedAccent, 1, false}};
        break;
    case CombineMode::bc:
        groups = {{QStringLiteral("PRIME"), {0, 1}, kBlue, 1, false},
                  {QStringLiteral("NUANCE ADJUST"), {2, 3, 4, 5}, kTeal, 2, true}};
        break;
    case CombineMode::all:
        groups = {{QStringLiteral("ULTIMATE ALL"), {0, 1, 2, 3, 4, 5}, kOrange, 1, true}};
        break;
    }
    m_deckLayout->setSpacing(scaled(6));
    for (const Group& group : groups)
        m_deckLayout->addWidget(buildGroup(group), group.share);
}

QWidget* ExternalSenderDesktop::buildGroup(const Group& group)
{
    auto* frame = new GroupFrame(group.color, m_deck);
    QString key = group.title;
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    frame->setObjectName(QStringLiteral("group_") + key);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(scaled(8), scaled(4), scaled(8), scaled(6));
    column->setSpacing(scaled(2));
    auto* title = new QLabel(group.title, frame);
    title->setObjectName(QStringLiteral("groupTitle"));
    studio::setPixelFont(title, 11, true);
    studio::setTextColor(title, group.color);
    column->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(scaled(6));
    auto makeCard = [this, &group, frame](int slot) {
        return new DesktopSlotCard(
            m_controller, slot, m_sectors[size_t(slot)], group.color,
            [this, slot] { _showPCPicker(slot, m_sectors[size_t(slot)].role); }, frame);
    };
    if (group.merged) {
        auto* grid = new QGridLayout;
        grid->setSpacing(scaled(6));
        for (int i = 0; i < int(group.slotIndexes.size()); ++i)
            grid->addWidget(makeCard(group.slotIndexes[size_t(i)]), i / 2, i % 2);
        row->addLayout(grid, 1);
    } else {
        for (int slot : group.slotIndexes)
            row->addWidget(makeCard(slot), 1);
    }

    StudioCopyButton* button = nullptr;
    if (group.title == QLatin1String("ULTIMATE ALL")) {
        button = new StudioCopyButton(
            group.color, [this] { dispatch(); }, true, QStringLiteral("射出"), QStringLiteral("bolt"), frame);
    } else {
        const Group copy = group;
        button = new StudioCopyButton(
            group.color, [this, copy] { _smartCopy(copy.slotIndexes, copy.title, copy.color); }, group.merged,
            group.merged ? QStringLiteral("射出") : QString(), QString(), frame);
    }
    button->setObjectName(QStringLiteral("groupButton_") + key);
    row->addWidget(button, 0, group.merged ? Qt::Alignment() : Qt::AlignVCenter);
    column->addLayout(row, 1);
    return frame;
}

void ExternalSenderDesktop::refreshKeep()
{
    m_keepArea->display(m_keepList);
}

void ExternalSenderDesktop::dispatch()
{
    QPointer<ExternalSenderDesktop> self(this);
    m_controller.dispatchDualStream([self](const QString& message) {
        if (self)
            Notice::show(self, message);
    });
}

void ExternalSenderDesktop::toggleMiniRemote()
{
    QWidget* host = window();
    if (m_remote) {
        const WindowState state = *m_remote;
        m_remote.reset();
        restoreWindow(host, state);
    } else {
        m_remote = WindowState{host->size(), host->minimumSize(), host->maximumSize(),
                               host->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        const bool visible = host->isVisible();
        host->setMinimumSize(0, 0);
        host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        host->resize(kRemoteWidth, kRemoteHeight);
        host->setFixedSize(kRemoteWidth, kRemoteHeight);
        // Changing the flags hides a shown window; show it again on top.
        host->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            host->show();
    }
    m_remoteButton->setChecked(m_remote.has_value());
}

void ExternalSenderDesktop::restoreWindow(QWidget* window, const WindowState& state)
{
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, state.onTop);
    window->setMinimumSize(state.minimum);
    window->setMaximumSize(state.maximum);
    window->resize(state.size);
    if (visible)
        window->show();
}

void ExternalSenderDesktop::_smartCopy(const std::vector<int>& slotIndexes, const QString& title, const QColor& color)
{
    const auto& studioSlots = m_controller.studioSlots();
    QStringList texts;
    for (int slot : slotIndexes) {
        if (slot >= 0 && slot < int(studioSlots.size()) && studioSlots[size_t(slot)])
            texts << atelier::textOf(*studioSlots[size_t(slot)], {"v", "spell"}); // "v" first, unlike the dispatch
    }
    const QString text = texts.join(QStringLiteral(", "));
    if (text.isEmpty()) {
        Notice::show(this, QStringLiteral("⚠️ コピーする内容がありません"), 500);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    Notice::show(this, QStringLiteral("🚀 ") + title + QStringLiteral(" を射出しました"), Notice::kDefaultMs, color);
}

void ExternalSenderDesktop::_showPCPicker(int slotIndex, const QString& role)
{
    auto* picker = new SlotPickerDialog(m_controller.workFolders(), role, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &SlotPickerDialog::chosen, this, [this, slotIndex](const Json& record) {
        m_controller.updateStudioSlot(slotIndex, record.is_null() ? std::nullopt : std::optional<Json>(record));
    });
    picker->show();
    picker->activateWindow();
}

void ExternalSenderDesktop::_loadSet(const QString& set)
{
    const std::vector<AtelierController::Slot> restored = AtelierController::readStudioSet(set);
    for (size_t i = 0; i < restored.size(); ++i)
        m_controller.updateStudioSlot(int(i), restored[i]);
}

void ExternalSenderDesktop::_saveToFavorites()
{
    const bool added = m_controller.saveToFavorites();
    Notice::show(this, added ? QStringLiteral("⭐ お気に入りに追加しました") : QStringLiteral("既に登録済みか、空です"));
    refresh();
}
