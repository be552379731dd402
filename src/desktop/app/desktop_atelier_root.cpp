/*
 * Provides the desktop's screen switching: a stacked widget that holds the canvas, the atelier
 * page, the management screen and the prompt lab, building each one on first request through
 * screen() and keeping it in m_screens. _buildScreen wires each screen's navigation signals back
 * to _switchMode, which finishes the atelier's initialisation before any screen other than the
 * canvas is shown. After the first paint, startAfterFirstFrame chains zero-delay timers that warm
 * up the remaining screens one event-loop pass at a time. AtelierPage wraps the atelier view in a
 * bar whose segment buttons follow AtelierController::changed. FittingTitle first shrinks the
 * title font and then elides the text to fit its width.
 */
#include "desktop/app/desktop_atelier_root.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/atelier/atelier_view_desktop.h"
#include "desktop/studio/chimera_box_desktop.h"
#include "desktop/studio/external_sender_desktop.h"
#include "desktop/options/manage_desktop.h"
#include "desktop/lab/prompt_lab_screen.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/undo_controls.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The page title: in a narrow window it gets smaller, down to a size still read as a title, and
// then ends in an ellipsis with the whole title in its tooltip.
class FittingTitle final : public QLabel {
public:
    FittingTitle(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_full(text)
    {
        // The Ignored horizontal policy lets the layout give the title less than its size hint, so
        // that fit() gets the chance to shrink it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // sizeHint and fit both depend on textPx, so on a scale change the layout is asked for a
        // new hint and the title is fitted again.
        onScale(this, [this] {
            updateGeometry();
            fit();
        });
    }

    // The width the full title needs at the largest size, so the layout offers that room before
    // the font has to shrink.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(titleFont(textPx(20)));
        return {fm.horizontalAdvance(m_full) + 1, fm.height()};
    }
    // The title may be squeezed down to scaled(40) wide. Its height stays that of the largest
    // font, so the bar does not change height as the font steps down.
    QSize minimumSizeHint() const override { return {scaled(40), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    QFont titleFont(int px) const
    {
        QFont f = font();
        f.setPixelSize(px);
        f.setBold(true);
        return f;
    }

    // Steps the size down one pixel at a time until the full title fits or the smallest size is
    // reached, then elides at that size. Example: width 200 with the title measuring 230 at 20 px
    // and 195 at 17 px stops at 17 px, shows the whole title and clears the tooltip.
    void fit()
    {
        const int largest = textPx(20);
        // std::min keeps the lower bound no larger than the starting size, whatever textPx
        // returns.
        const int smallest = std::min(largest, textPx(15));
        int px = largest;
        while (px > smallest && QFontMetrics(titleFont(px)).horizontalAdvance(m_full) > width())
            --px;
        const QFont f = titleFont(px);
        // Font and text are set only when they differ, so a resize that leaves the result
        // unchanged does not restyle the label.
        if (font() != f)
            setFont(f);
        const QString shown = QFontMetrics(f).elidedText(m_full, Qt::ElideRight, width());
        if (text() != shown)
            setText(shown);
        setToolTip(shown == m_full ? QString() : m_full);
    }

    QString m_full;
};

} // namespace

AtelierPage::AtelierPage(AtelierController& atelier, QWidget* body, QAbstractButton* drawerButton, QWidget* parent)
    : QWidget(parent)
    , m_atelier(atelier)
{
    setObjectName(QStringLiteral("atelierPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(scaled(8), scaled(6), scaled(8), scaled(8));
    barLayout->setSpacing(scaled(6));
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("キャンバスに戻る"));
    back->setAutoRaise(true);
    Icons::bind(back, QStringLiteral("arrow_back"), Icons::Tone::onPrimary, scaled(24));
    connect(back, &QToolButton::clicked, this, &AtelierPage::backRequested);
    auto* title = new FittingTitle(QStringLiteral("アトリエ　スタジオ"), bar);
    title->setObjectName(QStringLiteral("atelierTitle"));
    top->addWidget(back);
    if (drawerButton)
        top->addWidget(drawerButton);
    // A narrow window shortens the title rather than the buttons beside it.
    top->addWidget(title, 1);
    // These lambdas keep a reference to the controller's undo object, so the controller must
    // outlive these controls.
    AtelierUndo& undo = atelier.atelierUndo();
    m_undo = new UndoControls(
        undo.stack(), [&undo] { return undo.undo(); }, [&undo] { return undo.redo(); }, this, Icons::Tone::onPrimary);
    top->addWidget(m_undo->undoButton());
    top->addWidget(m_undo->redoButton());
    connect(&undo, &AtelierUndo::destructiveStepRecorded, m_undo, &UndoControls::offerUndo);
    barLayout->addLayout(top);

    // Two-segment switch between the materials and the works.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    auto* group = new QButtonGroup(this);
    auto segment = [&](const QString& icon, const QString& text, const char* name) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        b->setText(text);
        Icons::bind(b, icon, Icons::Tone::onPrimary, scaled(18));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(scaled(140));
        group->addButton(b);
        segments->addWidget(b);
        return b;
    };
    // With a stretch on each side, the two fixed-minimum segments stay centred in the bar.
    segments->addStretch(1);
    m_materials = segment(QStringLiteral("palette"), QStringLiteral("素材"), "segmentMaterials");
    m_works = segment(QStringLiteral("folder"), QStringLiteral("作品"), "segmentWorks");
    segments->addStretch(1);
    barLayout->addLayout(segments);
    // The style sheet is rebuilt from Tone::onPrimary and scaled sizes each time this callback
    // runs. The checked segment's bottom border is never thinner than 3 px.
    onLook(bar, [bar] {
        // The chosen view is marked by a thick underline and bold text, on the bar's own colour.
        const QColor on = Tone::onPrimary();
        bar->setStyleSheet(
            QStringLiteral("QToolButton#segmentMaterials, QToolButton#segmentWorks { color: %1; border: 1px "
                           "solid %1; padding: %2px %3px; }"
                           "QToolButton#segmentMaterials { border-top-left-radius: %4px; "
                           "border-bottom-left-radius: %4px; }"
                           "QToolButton#segmentWorks { border-top-right-radius: %4px; "
                           "border-bottom-right-radius: %4px; border-left: none; }"
                           "QToolButton:checked { border-bottom-width: %5px; font-weight: bold; }")
                .arg(on.name())
                .arg(scaled(4))
                .arg(scaled(12))
                .arg(scaled(16))
                .arg(qMax(3, scaled(3))));
    });
    // A click only sets the controller's mode. The checked state comes back through changed and
    // refresh, so the buttons always mirror the controller.
    connect(m_materials, &QToolButton::clicked, this, [this] { m_atelier.setMode(AtelierMode::materials); });
    connect(m_works, &QToolButton::clicked, this, [this] { m_atelier.setMode(AtelierMode::works); });
    layout->addWidget(bar);
    layout->addWidget(body, 1);
    connect(&m_atelier, &AtelierController::changed, this, &AtelierPage::refresh);
    // Sets the initial checked state, before any change signal has arrived.
    refresh();
}

void AtelierPage::refresh()
{
    m_materials->setChecked(m_atelier.mode() == AtelierMode::materials);
    m_works->setChecked(m_atelier.mode() == AtelierMode::works);
}

DesktopAtelierRoot::DesktopAtelierRoot(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                                       QWidget* parent)
    : QStackedWidget(parent)
    , m_puzzle(puzzle)
    , m_atelier(atelier)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("desktopAtelierRoot"));
    // Only the canvas screen is built here; the other screens wait for startAfterFirstFrame or for
    // their first switch.
    setCurrentWidget(screen(DesktopMode::puzzle));
}

QWidget* DesktopAtelierRoot::screen(DesktopMode mode)
{
    // A reference into the array, so the assignment below caches the screen. The enum's four
    // values index the four slots.
    QWidget*& built = m_screens[size_t(mode)];
    if (!built) {
        built = _buildScreen(mode);
        addWidget(built);
    }
    return built;
}

QWidget* DesktopAtelierRoot::_buildScreen(DesktopMode mode)
{
    switch (mode) {
    case DesktopMode::puzzle: {
        auto* canvas = new PuzzleViewDesktop(m_puzzle, this);
        connect(canvas, &PuzzleViewDesktop::openAtelierRequested, this, [this] { _switchMode(DesktopMode::atelier); });
        connect(canvas, &PuzzleViewDesktop::openOptionsRequested, this,
                [this] { _switchMode(DesktopMode::management); });
        connect(canvas, &PuzzleViewDesktop::openPromptLabRequested, this,
                [this] { _switchMode(DesktopMode::promptLab); });
        connect(canvas, &PuzzleViewDesktop::cartridgeChangeRequested, this, &DesktopAtelierRoot::changeCartridge);
        return canvas;
    }
    case DesktopMode::atelier: {
        // The view is created without a parent; the page's layout takes it as its body.
        auto* atelierView = new AtelierViewDesktop(m_atelier);
        // These makers return new panels when called; the sender's mini-remote state hides or
        // shows the view's library.
        atelierView->setStudioPanelMakers([this] { return new ChimeraBoxDesktop(m_atelier); },
                                          [this, atelierView] {
                                              auto* sender = new ExternalSenderDesktop(m_atelier, m_storage);
                                              // The remote shows the sender alone.
                                              connect(sender, &ExternalSenderDesktop::miniRemoteChanged, atelierView,
                                                      &AtelierViewDesktop::setLibraryHidden);
                                              return sender;
                                          });
        auto* atelierPage = new AtelierPage(m_atelier, atelierView, atelierView->containerDrawerButton(), this);
        connect(atelierPage, &AtelierPage::backRequested, this, [this] { _switchMode(DesktopMode::puzzle); });
        return atelierPage;
    }
    case DesktopMode::management:
        // Kept in m_manage so that later theme changes reach it. It is also given the current
        // index here, since setCurrentThemeIndex may have run before this screen existed.
        m_manage = new ManageDesktop(m_puzzle, m_atelier, m_storage, this);
        m_manage->setCurrentThemeIndex(m_themeIndex);
        connect(m_manage, &ManageDesktop::themeChangeRequested, this, &DesktopAtelierRoot::themeChangeRequested);
        connect(m_manage, &ManageDesktop::dataChanged, this, &DesktopAtelierRoot::onDataChanged);
        connect(m_manage, &ManageDesktop::backRequested, this, [this] { _switchMode(DesktopMode::puzzle); });
        return m_manage;
    case DesktopMode::promptLab: {
        auto* lab = new PromptLabScreen(m_atelier, m_puzzle, this);
        connect(lab, &PromptLabScreen::backRequested, this, [this] { _switchMode(DesktopMode::puzzle); });
        connect(lab, &PromptLabScreen::canvasRequested, this, [this] { _switchMode(DesktopMode::puzzle); });
        return lab;
    }
    }
    // Reached only for a value outside the enum; screen() would then cache and add a null widget.
    return nullptr;
}

void DesktopAtelierRoot::_switchMode(DesktopMode mode)
{
    // The other screens show and edit the atelier's library: it is loaded before they are shown.
    if (mode != DesktopMode::puzzle)
        m_atelier.finishInit();
    m_mode = mode;
    setCurrentWidget(screen(mode));
}

void DesktopAtelierRoot::setCurrentThemeIndex(int index)
{
    m_themeIndex = index;
    if (m_manage)
        m_manage->setCurrentThemeIndex(index);
}

void DesktopAtelierRoot::paintEvent(QPaintEvent* event)
{
    QStackedWidget::paintEvent(event);
    // m_started makes the warm-up chain start once, from the first paint only.
    if (m_started)
        return;
    m_started = true;
    // Once the first frame is out: the atelier loads, as the canvas does, and the hidden screens are
    // built so that switching to them is instant. The canvas loads in the first pass of the event
    // loop after the frame; the rest each take a pass of their own, so that input is taken between.
    startAfterFirstFrame(0);
}

// Worked through: step 0 only schedules step 1; step 1 starts the atelier's background load if the
// root is visible; steps 2, 3 and 4 build hidden[0], hidden[1] and hidden[2]. Scheduling stops
// after step 4, because the check 4 < 1 + 3 fails.
void DesktopAtelierRoot::startAfterFirstFrame(int step)
{
    static constexpr DesktopMode hidden[] = {DesktopMode::atelier, DesktopMode::management, DesktopMode::promptLab};
    // Each timer may fire after this widget is gone; the QPointer turns those late calls into
    // no-ops.
    const QPointer<DesktopAtelierRoot> self(this);
    QTimer::singleShot(0, this, [self, step] {
        if (!self)
            return;
        if (step == 1 && self->isVisible())
            self->m_atelier.initInBackground();
        else if (step >= 2)
            self->screen(hidden[step - 2]);
        // self is checked again because the work just done can run arbitrary code, including code
        // that deletes this root.
        if (self && step < 1 + int(std::size(hidden)))
            self->startAfterFirstFrame(step + 1);
    });
}

void DesktopAtelierRoot::changeCartridge(const QString& id)
{
    // switchCartridge can lead to this root being destroyed. In that case the atelier is not
    // re-initialised, because the member reference would no longer be valid.
    const QPointer<DesktopAtelierRoot> self(this);
    m_puzzle.switchCartridge(id);
    if (self)
        m_atelier.init();
}

void DesktopAtelierRoot::onDataChanged()
{
    // The atelier is reloaded first, then the canvas controller syncs with the changed stored
    // data.
    m_atelier.init();
    m_puzzle.syncData();
}
