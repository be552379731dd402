#pragma once

#include "core/models/json.h"

#include <QSet>
#include <QWidget>

class PuzzleController;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// A titled entry that shows its body when opened; the body is built on first opening.
class ExpandableSection final : public QWidget {
    Q_OBJECT
public:
    ExpandableSection(const QString& title, const QString& iconName, QColor tint, std::function<QWidget*()> buildBody,
                      QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString title() const { return m_title; }
    QWidget* body() const { return m_body; }

signals:
    void toggled(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_tint;
    std::function<QWidget*()> m_build;
    QWidget* m_header = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_expanded = false;
};

// The canvas screen's sidebar below the menu: the material categories and the work folders.
class CanvasSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasSidebar(PuzzleController& controller, QWidget* parent = nullptr);

    // Rebuilds the lists when the controller's materials or works were replaced.
    void refresh();
    int currentTab() const;
    void setCurrentTab(int index);

    // The colour of a category: its integer "color", else grey.
    static quint32 categoryColor(const Json& category);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildMaterials();
    QWidget* buildWorks();
    void replacePage(int index, QWidget* page);

    PuzzleController& m_controller;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    quint64 m_revision = ~quint64(0);
    QSet<QString> m_openCategories;
    QSet<QString> m_openFolders;
};
