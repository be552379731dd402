#pragma once

#include "core/models/json.h"
#include "core/models/prompt_piece.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class PuzzleController;
class QLabel;
class QLineEdit;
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

class TagBoard;

// The canvas screen's sidebar below the menu: a search field over the material categories and
// the work folders.
class CanvasSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasSidebar(PuzzleController& controller, QWidget* parent = nullptr);

    // Rebuilds the lists when the controller's materials or works were replaced.
    void refresh();
    int currentTab() const;
    void setCurrentTab(int index);
    QLineEdit* searchField() const { return m_search; }
    TagBoard* tagBoard() const { return m_board; }
    // Puts the keyboard into the search field with its text selected.
    void focusSearch();

    // The colour of a category: its integer "color", else grey.
    static quint32 categoryColor(const Json& category);

signals:
    // A material was clicked or chosen with Enter: add this new piece to the canvas.
    void tagActivated(const PiecePtr& piece);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildMaterials();
    QWidget* buildWorks();
    // Builds the works page again if the works (or the look) changed since it was built. Only
    // while its tab is shown: a hidden page would be built for nothing, at start-up and at each
    // change of the works.
    void updateWorksPage();
    void replaceWorksPage(QWidget* page);
    void applyQuery();
    void filterWorks(const QStringList& terms);
    // Enter in the search field: adds the current material or expands the first work found.
    void chooseFirst();

    PuzzleController& m_controller;
    QTabBar* m_tabs = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_pages = nullptr;
    TagBoard* m_board = nullptr;
    QLabel* m_noMaterials = nullptr;
    quint64 m_revision = ~quint64(0);
    // The works page is rebuilt only when the works change (or the theme does), and only once shown.
    quint64 m_shownWorks = 0; // the works revision the page shows
    bool m_worksStale = true;
    QSet<QString> m_openFolders;
    // The folder sections of the works page with the works each lists.
    QList<QPair<ExpandableSection*, Json>> m_folders;
    // Set while the search opens and closes folders, which the user's choice must not remember.
    bool m_filtering = false;
    // The terms the works page was last filtered with.
    std::optional<QStringList> m_worksFilter;
};
