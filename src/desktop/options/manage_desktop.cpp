/*
 * Builds the options screen: a title bar with back and drawer buttons above a row that holds a
 * menu column of section entries, a divider, and a right column with a current-cartridge header
 * strip over a scroll area stacking the four section widgets. Only the selected section is
 * visible; setSelectedSection picks it from the entries' clicks. On narrow windows a SideDrawer
 * turns the menu into a slide-in panel that closes when an entry is clicked. Section signals are
 * forwarded as themeChangeRequested and dataChanged, and puzzle changes rewrite the header. Theme
 * and scale changes go through restyle, which rebuilds the colour style sheets and then restyles
 * the whole tree.
 */
#include "desktop/options/manage_desktop.h"

#include "core/controllers/puzzle_controller.h"
#include "desktop/options/option_buttons.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/side_drawer.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/options/backup_section.h"
#include "desktop/options/cartridge_section.h"
#include "desktop/options/endpoint_section.h"
#include "desktop/options/theme_section.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "lumivox_version.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ManageDesktop::ManageDesktop(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                             QWidget* parent)
    : QWidget(parent)
    , m_puzzle(puzzle)
{
    setObjectName(QStringLiteral("manageDesktop"));
    m_themeSection = new ThemeSection;
    m_cartridgeSection = new CartridgeSection(puzzle, atelier, storage);
    m_backupSection = new BackupSection(puzzle, atelier, storage);
    m_endpointSection = new EndpointSection(storage);
    // setSelectedSection finds a section's widget at index section minus one, so this order must
    // match the Section enum: theme 1, cartridge 2, backup 3, endpoint 4.
    m_sections = {m_themeSection, m_cartridgeSection, m_backupSection, m_endpointSection};

    // The title bar is built first because it also creates m_drawerButton, which the SideDrawer
    // takes below; body is the row that the menu, its divider and the right column are added to.
    QHBoxLayout* body = titledScreenRow(this, buildTitleBar());
    body->addWidget(buildMenu());
    // Kept in a variable because the drawer is handed this divider together with the menu.
    auto* menuLine = new Line(Qt::Vertical, 1, Tone::divider, this);
    body->addWidget(menuLine);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildHeaderStrip());
    right->addWidget(new Line(Qt::Horizontal, 1, Tone::divider, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sectionScroll"));
    // A resizable widget makes the content follow the viewport width, and with the horizontal bar
    // off it is never scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sectionContent"));
    auto* column = new QVBoxLayout(content);
    // The scaled margins are 32 left, 28 top, 32 right and 32 bottom; the narrow branch below must
    // restore these same values when the window widens again.
    setScaledMargins(column, 32, 28, 32, 32);
    // A narrow window keeps its width for the cards rather than for the margins.
    onNarrow(
        content, [] { return scaled(kStackBelow); },
        [column](bool narrow) {
            if (narrow)
                setScaledMargins(column, 12, 16, 12, 16);
            else
                setScaledMargins(column, 32, 28, 32, 32);
        });
    // Hidden sections take no room, so the scroll range is always that of the shown one.
    for (QWidget* section : m_sections)
        column->addWidget(section);
    scroll->setWidget(content);
    // Neither the viewport nor the content fills its background, so the screen's own background
    // shows behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Stretch 1 gives the scroll area all the height under the header strip, and the right column
    // all the width left beside the menu, whose width restyle fixes at 250 scaled.
    right->addWidget(scroll, 1);
    body->addLayout(right, 1);

    // Narrow windows give the section the whole width; the menu slides in over it on demand.
    auto* drawer = new SideDrawer(this, body, m_menu, menuLine, m_drawerButton, kDrawerBelowWidth);
    // m_entries was filled by buildMenu above, so this loop must come after it; picking a section
    // closes the drawer so the chosen section is uncovered.
    for (SectionEntry* e : std::as_const(m_entries))
        connect(e, &SectionEntry::clicked, drawer, [drawer] { drawer->setOpen(false); });

    connect(m_themeSection, &ThemeSection::themeChosen, this, &ManageDesktop::themeChangeRequested);
    connect(m_cartridgeSection, &CartridgeSection::dataChanged, this, &ManageDesktop::dataChanged);
    connect(m_backupSection, &BackupSection::dataChanged, this, &ManageDesktop::dataChanged);
    // The header names the current cartridge, so it is rewritten on each change of the puzzle
    // controller.
    connect(&m_puzzle, &PuzzleController::changed, this, &ManageDesktop::refresh);
    onScaleChanged(this, [this] { restyle(); });

    // The menu, title bar and header strip must already exist here, because restyle sizes and
    // styles them directly.
    setSelectedSection(themeColours);
    refresh();
    restyle();
}

// Lays out back button, drawer button and title; the back button gets its icon and style sheet in
// restyle rather than here.
QWidget* ManageDesktop::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("optionsTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_titleBar);
    setScaledMargins(row, 8, 0, 16, 0);
    setScaledSpacing(row, 8);
    auto* back = new QToolButton(m_titleBar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(QStringLiteral("戻る"));
    row->addWidget(back);
    m_drawerButton = new QToolButton(m_titleBar);
    m_drawerButton->setObjectName(QStringLiteral("optionsDrawerButton"));
    m_drawerButton->setToolTip(QStringLiteral("メニュー"));
    m_drawerButton->setAutoRaise(true);
    m_drawerButton->setCursor(Qt::PointingHandCursor);
    Icons::bind(m_drawerButton, QStringLiteral("menu"), Icons::Tone::onPrimary, scaled(24));
    row->addWidget(m_drawerButton);
    auto* title = new TextLabel(QStringLiteral("設定・データ管理"), 20, true, Tone::onPrimary, m_titleBar);
    title->setObjectName(QStringLiteral("optionsTitle"));
    row->addWidget(title, 1);
    // Unconfirmed edits of the name and endpoint fields are dropped before leaving, so the stored
    // values are shown the next time the screen opens.
    connect(back, &QToolButton::clicked, this, [this] {
        _syncTextControllerWithGlobal();
        emit backRequested();
    });
    return m_titleBar;
}

// The heading, entry and divider helpers all append to the same column in call order, so the calls
// below fix the menu's order; each entry passes a Section value and is recorded in m_entries for
// selection marking and drawer closing.
QWidget* ManageDesktop::buildMenu()
{
    m_menu = new QWidget(this);
    m_menu->setObjectName(QStringLiteral("optionsMenu"));
    m_menu->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_menu);
    setScaledMargins(column, 0, 16, 0, 16);
    setScaledSpacing(column, 2);
    auto heading = [&](const QString& text) {
        auto* box = new QHBoxLayout;
        setScaledMargins(box, 20, 8, 0, 4);
        box->addWidget(new TextLabel(text, 12, true, Tone::grey, m_menu));
        column->addLayout(box);
    };
    auto entry = [&](int section, const char* icon, const QString& label, const char* name) {
        auto* e = new SectionEntry(section, QString::fromUtf8(icon), label, m_menu);
        e->setObjectName(QLatin1String(name));
        connect(e, &SectionEntry::clicked, this, [this, section] { setSelectedSection(section); });
        column->addWidget(e);
        m_entries.append(e);
    };
    auto divider = [&] {
        auto* box = new QVBoxLayout;
        setScaledMargins(box, 0, 8, 0, 8);
        box->addWidget(new Line(Qt::Horizontal, 1, Tone::divider, m_menu));
        column->addLayout(box);
    };
    heading(QStringLiteral("デザイン設定"));
    entry(themeColours, "palette", QStringLiteral("テーマカラー"), "entryTheme");
    divider();
    heading(QStringLiteral("データ管理"));
    entry(cartridgeSelection, "sd_storage", QStringLiteral("カートリッジ選択"), "entryCartridge");
    entry(backupAndReset, "settings_backup_restore", QStringLiteral("バックアップ・初期化"), "entryBackup");
    divider();
    heading(QStringLiteral("外部連携"));
    entry(endpoint, "link", QStringLiteral("送信先URL"), "entryEndpoint");
    // The stretch pushes the version label to the bottom of the column.
    column->addStretch(1);
    auto* version = new TextLabel(QStringLiteral("Ver.%1").arg(QLatin1StringView(lumivox::kVersion)), 11, false,
                                  Tone::grey, m_menu);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setAlignment(Qt::AlignCenter);
    column->addWidget(version);
    return m_menu;
}

QWidget* ManageDesktop::buildHeaderStrip()
{
    m_headerStrip = new QWidget(this);
    m_headerStrip->setObjectName(QStringLiteral("cartridgeHeaderStrip"));
    m_headerStrip->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_headerStrip);
    setScaledMargins(row, 24, 12, 24, 12);
    setScaledSpacing(row, 10);
    row->addWidget(new IconLabel(QStringLiteral("dashboard"), 22, Tone::accentMark, m_headerStrip));
    // Starts empty; refresh fills it with the cartridge name.
    m_headerText = new TextLabel(QString(), 15, true, Tone::accent, m_headerStrip);
    m_headerText->setObjectName(QStringLiteral("currentCartridgeHeader"));
    row->addWidget(m_headerText, 1);
    return m_headerStrip;
}

void ManageDesktop::setCurrentThemeIndex(int index)
{
    m_themeSection->setCurrentIndex(index);
    // The root applies the theme before or after telling us; either way the colours follow.
    restyle();
}

int ManageDesktop::currentThemeIndex() const
{
    return m_themeSection->currentIndex();
}

void ManageDesktop::setSelectedSection(int section)
{
    // Only values 1 to 4 are accepted; 0 or 5, for example, leave the selection and visibility
    // unchanged.
    if (section < themeColours || section > endpoint)
        return;
    m_selectedSection = section;
    for (SectionEntry* e : m_entries)
        e->setSelected(e->section() == section);
    // For section 3 only index 2 satisfies i + 1 == 3, so the backup section is shown and the
    // other three are hidden.
    for (int i = 0; i < m_sections.size(); ++i)
        m_sections[i]->setVisible(i + 1 == section);
}

void ManageDesktop::_syncTextControllerWithGlobal()
{
    m_cartridgeSection->_syncTextControllerWithGlobal();
    m_endpointSection->syncField();
}

void ManageDesktop::refresh()
{
    m_headerText->setText(QStringLiteral("現在のカートリッジ: ") + m_puzzle.currentCartridgeName());
}

void ManageDesktop::restyle()
{
    // A nested call returns at once while the style sheets and the tree are being updated.
    if (m_restyling)
        return;
    m_restyling = true;
    const AppTheme& theme = currentTheme();
    m_titleBar->setFixedHeight(scaled(56));
    m_titleBar->setStyleSheet(
        QStringLiteral("QWidget#optionsTitleBar { background: %1; }").arg(Tone::css(argb(theme.primary))));
    // Found by the object name given in buildTitleBar, since no member keeps the back button.
    auto* back = m_titleBar->findChild<QToolButton*>(QStringLiteral("backButton"));
    back->setIcon(Icons::icon(QStringLiteral("arrow_back"), Tone::onPrimary(), scaled(24)));
    back->setIconSize(QSize(scaled(24), scaled(24)));
    back->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: %1px; border-radius: %2px; }"
                       "QToolButton:hover { background: %3; }")
            .arg(scaled(8))
            .arg(scaled(20))
            .arg(Tone::css(Tone::withAlpha(argb(theme.onPrimary), 0.12))));
    // The fixed width is reset on each restyle, so it follows scale changes.
    m_menu->setFixedWidth(scaled(250));
    // The card at half strength over the window, as an opaque colour: the menu also slides in over
    // the section as a drawer, where nothing may show through it.
    m_menu->setStyleSheet(
        QStringLiteral("QWidget#optionsMenu { background: %1; }")
            .arg(Tone::css(Tone::over(Tone::withAlpha(argb(theme.card), 0.5), argb(theme.background)))));
    m_headerStrip->setStyleSheet(QStringLiteral("QWidget#cartridgeHeaderStrip { background: %1; }")
                                     .arg(Tone::css(Tone::withAlpha(Tone::highlight(), 0.05))));
    // Runs after the screen's own style sheets are set, so children restyle against the new
    // colours.
    restyleTree(this);
    m_restyling = false;
}

void ManageDesktop::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The sync runs on the first show only; later returns to the screen are covered by the back
    // button's sync.
    if (m_shownOnce)
        return;
    // The controllers have loaded by the time the screen is first shown.
    m_shownOnce = true;
    _syncTextControllerWithGlobal();
}

void ManageDesktop::changeEvent(QEvent* event)
{
    // QueuedConnection defers the restyle to the event loop, after the current palette change has
    // been handled.
    QWidget::changeEvent(event);
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { restyle(); }, Qt::QueuedConnection);
}
