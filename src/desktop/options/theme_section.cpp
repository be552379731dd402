/*
 * Builds the theme color section: a header above a flow of swatches, one per entry of appThemes(),
 * and each swatch emits themeChosen with its index when clicked. Selection is only display here: a
 * click does not change m_current, so whoever handles themeChosen must call setCurrentIndex to
 * move the mark.
 */
#include "desktop/options/theme_section.h"

#include "core/models/theme_definitions.h"
#include "desktop/widgets/flow_layout.h"
#include "desktop/options/option_buttons.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/style/ui_scale.h"

#include <QVBoxLayout>

ThemeSection::ThemeSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("themeSection"));
    auto* layout = new QVBoxLayout(this);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 20);
    layout->addWidget(new SectionHeader(QStringLiteral("🎨 テーマカラー設定"), {}, this));

    auto* swatches = new QWidget(this);
    swatches->setObjectName(QStringLiteral("themeSwatches"));
    m_flow = new FlowLayout(swatches);
    for (int i = 0; i < int(appThemes().size()); ++i) {
        auto* swatch = new ThemeSwatch(i, swatches);
        swatch->setObjectName(QStringLiteral("themeSwatch%1").arg(i));
        // i is captured by value, so each swatch reports its own position in appThemes().
        connect(swatch, &ThemeSwatch::clicked, this, [this, i] { emit themeChosen(i); });
        m_flow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    layout->addWidget(swatches);
    layout->addStretch(1);
    applySpacing();
    // The flow layout keeps pixel spacings, so they are set again on every scale change.
    onScaleChanged(this, [this] { applySpacing(); });
    // m_current stays -1 until this call, which marks the first theme.
    setCurrentIndex(0);
}

void ThemeSection::applySpacing()
{
    m_flow->setSpacings(scaled(16), scaled(16));
}

void ThemeSection::setCurrentIndex(int index)
{
    // Swatch indexes are all distinct, so at most one swatch is marked: the one matching the
    // validated index.
    m_current = validThemeIndex(index);
    for (ThemeSwatch* swatch : m_swatches)
        swatch->setSelected(swatch->index() == m_current);
}
