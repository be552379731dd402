/*
 * Hosts two pages, chimera fusion and the toy box, in a panel that has a column of tab buttons
 * beside a stacked widget. The tab buttons call setTab, which keeps the checked button and the
 * visible page in step. Controller changes and scale changes both end in a refresh of both pages.
 * When the window is narrower than wideWidth, the stacking helper calls setStacked, which lays the
 * tabs in a row and stacks the parts of the fusion page; the accessors pass page state through.
 */
#include "desktop/studio/chimera_box_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/studio/chimera_fusion_page.h"
#include "desktop/studio/chimera_tab_button.h"
#include "desktop/studio/studio_style.h"
#include "desktop/studio/toy_box_page.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

ChimeraBoxDesktop::ChimeraBoxDesktop(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    QHBoxLayout* row = studio::setUpPanel(this, QStringLiteral("chimeraBox"));

    auto* tabs = new QVBoxLayout;
    tabs->setSpacing(0);
    // Kept so that setStacked can turn the direction of the tab column.
    m_tabs = tabs;
    m_fusionTab = new ChimeraTabButton(QStringLiteral("auto_awesome"), QStringLiteral("キメラ錬成"),
                                       argb(atelier::kChimeraPurple), this);
    m_fusionTab->setObjectName(QStringLiteral("chimeraTabFusion"));
    m_toyBoxTab = new ChimeraTabButton(QStringLiteral("inbox"), QStringLiteral("おもちゃ箱"), Tone::orange(), this);
    m_toyBoxTab->setObjectName(QStringLiteral("chimeraTabToyBox"));
    tabs->addWidget(m_fusionTab);
    tabs->addWidget(m_toyBoxTab);
    tabs->addStretch(1);
    row->addLayout(tabs);
    row->addWidget(studio::divider(this, QFrame::VLine));

    m_pages = new QStackedWidget(this);
    m_fusionPage = new ChimeraFusionPage(m_controller, this);
    m_toyBoxPage = new ToyBoxPage(m_controller, this);
    m_pages->addWidget(m_fusionPage);
    m_pages->addWidget(m_toyBoxPage);
    row->addWidget(m_pages, 1);

    connect(m_fusionTab, &QAbstractButton::clicked, this, [this] { setTab(Tab::fusion); });
    connect(m_toyBoxTab, &QAbstractButton::clicked, this, [this] { setTab(Tab::toyBox); });
    // Every controller change redraws both pages, including the hidden one.
    connect(&m_controller, &AtelierController::changed, this, &ChimeraBoxDesktop::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &ChimeraBoxDesktop::applyScale);

    // Fusion is shown first; applyScale and refresh then size and fill both pages before the
    // narrow-width check is installed.
    setTab(Tab::fusion);
    applyScale();
    refresh();
    // A narrow window puts the tabs in a row above the page, whose parts stack in turn.
    studio::stackWhenNarrow(
        this, row, [this] { return wideWidth(); }, [this](bool stacked) { setStacked(stacked); });
}

int ChimeraBoxDesktop::wideWidth() const
{
    // The side-by-side width is the tab column, the one-pixel divider and the wider of the two
    // pages; at a scale of 1, a 120-pixel tab with pages needing 600 and 400 gives 120 + 1 + 600 =
    // 721.
    return m_fusionTab->sizeHint().width() + scaled(1) +
           std::max(m_fusionPage->wideWidth(), m_toyBoxPage->minimumSizeHint().width());
}

void ChimeraBoxDesktop::setStacked(bool stacked)
{
    // Stacked, the tabs run across the top; otherwise they run down the left side.
    m_tabs->setDirection(stacked ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (ChimeraTabButton* tab : {m_fusionTab, m_toyBoxTab})
        tab->setStacked(stacked);
    // Only the fusion page has a stacked form; the toy box page keeps its layout.
    m_fusionPage->setStacked(stacked);
}

const std::optional<Json>& ChimeraBoxDesktop::materialA() const
{
    return m_fusionPage->materialA();
}

const std::optional<Json>& ChimeraBoxDesktop::materialB() const
{
    return m_fusionPage->materialB();
}

double ChimeraBoxDesktop::weightB() const
{
    return m_fusionPage->weightB();
}

const std::optional<Json>& ChimeraBoxDesktop::result() const
{
    return m_fusionPage->result();
}

int ChimeraBoxDesktop::destination() const
{
    return m_toyBoxPage->destination();
}

void ChimeraBoxDesktop::applyScale()
{
    // Lets the layout read the tab buttons' size hints again after the scale changed.
    for (QAbstractButton* tab : {m_fusionTab, m_toyBoxTab})
        tab->updateGeometry();
    m_fusionPage->applyScale();
    m_toyBoxPage->applyScale();
    // The pages are redrawn after being rescaled.
    refresh();
}

void ChimeraBoxDesktop::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // QWidget's own handling runs first; the helper gets applyScale as the step to restyle with
    // for this event.
    studio::restyleAfterThemeChange(this, event, [this] { applyScale(); });
}

void ChimeraBoxDesktop::setTab(Tab tab)
{
    m_tab = tab;
    m_fusionTab->setChecked(tab == Tab::fusion);
    m_toyBoxTab->setChecked(tab == Tab::toyBox);
    // Page indexes follow the order of addWidget: fusion is 0 and the toy box is 1.
    m_pages->setCurrentIndex(tab == Tab::fusion ? 0 : 1);
}

void ChimeraBoxDesktop::refresh()
{
    m_fusionPage->refresh();
    m_toyBoxPage->refresh();
}
