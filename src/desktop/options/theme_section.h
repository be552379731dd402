#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;
class ThemeSwatch;

// "🎨 テーマカラー設定": one swatch per theme; pressing one asks for that theme.
class ThemeSection final : public QWidget {
    Q_OBJECT
public:
    explicit ThemeSection(QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    ThemeSwatch* swatch(int index) const { return m_swatches.value(index); }

signals:
    void themeChosen(int index);

private:
    void applySpacing();

    QList<ThemeSwatch*> m_swatches;
    FlowLayout* m_flow = nullptr;
    int m_current = -1;
};
