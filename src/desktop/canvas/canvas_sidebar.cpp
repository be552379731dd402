/*
 * Builds the canvas's side column: a tab bar switching a stack of two pages, one search field,
 * materials shown by a TagBoard and works shown as one collapsible section per work folder.
 * refresh() only acts when the controller's library revision differs from the last one shown. The
 * works page is rebuilt only while its tab is current and the works revision changed or the stale
 * flag is set. Scale and palette changes force both. The search always reaches the board but
 * filters work lines only on their tab, and open folders are remembered by name across rebuilds.
 */
#include "desktop/canvas/canvas_sidebar.h"

#include "core/controllers/puzzle_controller.h"
#include "core/utils/text_search.h"
#include "desktop/canvas/tag_board.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Gives the key's value as text when json::present finds it, else the fallback.
QString textOr(const Json& object, const char* key, const QString& fallback)
{
    const Json* v = json::present(object, key);
    return v ? json::toText(*v) : fallback;
}

// A header row that toggles its section when clicked.
class SectionHeader final : public QWidget {
public:
    // Header row with an optional icon, a title that takes the spare width, and an arrow at the
    // end that starts in the closed state.
    SectionHeader(const QString& iconName, const QString& title, QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(10), scaled(8), scaled(8), scaled(8));
        row->setSpacing(scaled(6));
        if (!iconName.isEmpty()) {
            auto* icon = new QLabel(this);
            icon->setPixmap(Icons::pixmap(iconName, palette().color(QPalette::WindowText), scaled(18)));
            row->addWidget(icon);
        }
        auto* label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("sectionTitle"));
        setTextSize(label, 13, true);
        row->addWidget(label, 1);
        m_arrow = new QLabel(this);
        row->addWidget(m_arrow);
        setArrow(false);
    }
    void setArrow(bool open)
    {
        m_arrow->setPixmap(Icons::pixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                         palette().color(QPalette::WindowText), scaled(20)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click fires on release and only if the pointer is still inside the header, so
        // dragging off the header cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
    QLabel* m_arrow = nullptr;
};

// One work of a folder: a document icon, the label and the spell on one line.
class WorkLine final : public QWidget {
public:
    // The title is taken from "l", then "name", then 無題; the spell line reads "v" only.
    WorkLine(const Json& work, QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setToolTip(QStringLiteral("クリックでキャンバスに展開"));
        setObjectName(QStringLiteral("workLine"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(12), scaled(4), scaled(8), scaled(4));
        row->setSpacing(scaled(8));
        auto* icon = new QLabel(this);
        icon->setPixmap(
            Icons::pixmap(QStringLiteral("description"), palette().color(QPalette::WindowText), scaled(18)));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const Json* l = json::present(work, "l");
        if (!l)
            l = json::present(work, "name");
        auto* title = new QLabel(l ? json::toText(*l) : QStringLiteral("無題"), this);
        title->setObjectName(QStringLiteral("workTitle"));
        setTextSize(title, 13);
        m_spell = textOr(work, "v", QString());
        m_sub = new QLabel(this);
        m_sub->setObjectName(QStringLiteral("workSpell"));
        setTextSize(m_sub, 11);
        onLook(m_sub, [this] { m_sub->setStyleSheet(QStringLiteral("color: %1;").arg(Tone::css(Tone::grey()))); });
        // A minimum width of 1 lets the row shrink below the spell's full width; the text is
        // elided to fit instead.
        m_sub->setMinimumWidth(1);
        texts->addWidget(title);
        texts->addWidget(m_sub);
        row->addLayout(texts, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The full spell is kept in m_spell and elided again on every resize. qMax(10, …) still
        // gives a usable width while the label is zero-wide before layout.
        m_sub->setText(m_sub->fontMetrics().elidedText(m_spell, Qt::ElideRight, qMax(10, m_sub->width())));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Same release-inside rule as the section header.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

public:
    // Runs the same callback as a left click; chooseFirst uses it for Enter in the search field.
    void click() { m_onClick(); }

private:
    std::function<void()> m_onClick;
    QString m_spell;
    QLabel* m_sub = nullptr;
};

// The work lines of a folder's body, in the order of its works.
QList<WorkLine*> workLines(const QWidget* body)
{
    QList<WorkLine*> lines;
    // Only direct children named workLine are collected, and the body builder creates only
    // WorkLines under that name. A null body, from a section never opened, gives an empty list.
    if (body)
        for (QWidget* w : body->findChildren<QWidget*>(QStringLiteral("workLine"), Qt::FindDirectChildrenOnly))
            lines.append(static_cast<WorkLine*>(w));
    return lines;
}

// Created without a parent; callers give it one through setParent or by adding it to a layout.
QLabel* emptyText(const QString& text, bool grey)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setAlignment(Qt::AlignCenter);
    if (grey)
        label->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    return label;
}

} // namespace

// The body is not built here; m_build runs on the first expansion only. The 1px margins leave room
// for the border drawn in paintEvent.
ExpandableSection::ExpandableSection(const QString& title, const QString& iconName, QColor tint,
                                     std::function<QWidget*()> buildBody, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_tint(tint)
    , m_build(std::move(buildBody))
{
    setObjectName(QStringLiteral("expandableSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    m_header = new SectionHeader(iconName, title, this, [this] { setExpanded(!m_expanded); });
    m_layout->addWidget(m_header);
}

void ExpandableSection::setExpanded(bool expanded)
{
    // Calling with the current state does nothing, so toggled fires only on a real change.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (expanded && !m_body) {
        // Built once and kept: collapsing only hides the body, so a later expansion shows the same
        // widgets.
        m_body = m_build();
        m_body->setParent(this);
        m_layout->addWidget(m_body);
    }
    if (m_body)
        m_body->setVisible(expanded);
    // m_header is the SectionHeader made in the constructor, which is why the cast is made.
    static_cast<SectionHeader*>(m_header)->setArrow(expanded);
    update();
    emit toggled(expanded);
}

void ExpandableSection::paintEvent(QPaintEvent*)
{
    // An invalid tint, such as the QColor() passed for work folders, paints nothing.
    if (!m_tint.isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    // Example: a collapsed section is filled with the tint at alpha 0.5 and an expanded one at
    // 0.1, while the border stays at 0.5. The half-pixel inset keeps the 1px antialiased line
    // inside the widget.
    fill.setAlphaF(m_expanded ? 0.1 : 0.5);
    QColor border = m_tint;
    border.setAlphaF(0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), scaled(8), scaled(8));
}

CanvasSidebar::CanvasSidebar(PuzzleController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("canvasSidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sidebarTabs"));
    m_tabs->setExpanding(true);
    m_tabs->addTab(QStringLiteral("素材"));
    m_tabs->addTab(QStringLiteral("作品"));
    Icons::bindTab(m_tabs, 0, QStringLiteral("grid_view"), Icons::Tone::text, scaled(18));
    Icons::bindTab(m_tabs, 1, QStringLiteral("photo_library"), Icons::Tone::text, scaled(18));
    // The two tabs share the column's width whatever it is: no scroll arrows, and a text that cannot
    // fit is cut with an ellipsis rather than pushing a tab out of sight.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideRight);
    onScale(m_tabs, [this] {
        m_tabs->setIconSize(QSize(scaled(18), scaled(18)));
        QFont f = m_tabs->font();
        f.setPixelSize(textPx(13));
        m_tabs->setFont(f);
    });

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("materialSearch"));
    m_search->setPlaceholderText(QStringLiteral("素材を検索"));
    m_search->setClearButtonEnabled(true);
    m_search->setToolTip(QStringLiteral("表示名と呪文から探します（Ctrl+F）\nEnter で追加、↑↓ で選択、Esc で消去"));
    // Key presses in the field go through eventFilter first, where they steer the tag board.
    m_search->installEventFilter(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(scaled(8), scaled(8), scaled(8), 0);
    searchRow->addWidget(m_search);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildMaterials());
    // Index 1 starts as an empty placeholder. The works page is built when its tab is shown and
    // swapped in by replaceWorksPage.
    m_pages->addWidget(new QWidget);
    layout->addWidget(m_tabs);
    layout->addLayout(searchRow);
    layout->addWidget(m_pages, 1);
    // The works page is updated before the stack switches to it. The query is applied again so the
    // placeholder and the works filter match the new tab.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 1)
            updateWorksPage();
        m_pages->setCurrentIndex(index);
        applyQuery();
    });
    connect(m_search, &QLineEdit::textChanged, this, &CanvasSidebar::applyQuery);
    // A leading action with an empty icon, which the onScale callback then fills in.
    QAction* lens = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    onScale(m_search, [this, lens] {
        m_search->setMinimumHeight(scaled(32));
        lens->setIcon(Icons::icon(QStringLiteral("search"), QColor(0xFF9E9E9E), scaled(18)));
    });
    // Work lines are sized when built: build them anew for a new scale.
    connect(&UiScale::instance(), &UiScale::changed, this, [this] {
        // ~0 differs from the stored revision, so refresh() gets past its early return.
        // m_worksStale makes updateWorksPage rebuild even when the works revision has not changed.
        m_revision = ~quint64(0);
        m_worksStale = true;
        refresh();
    });
    // m_board and m_noMaterials are used here, so buildMaterials must have run already.
    refresh();
}

int CanvasSidebar::currentTab() const
{
    return m_tabs->currentIndex();
}

void CanvasSidebar::setCurrentTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CanvasSidebar::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

// Accepts an integer "color", or an object whose "value" is an integer. A missing key or any other
// shape gives Colors::grey.
quint32 CanvasSidebar::categoryColor(const Json& category)
{
    const Json* c = json::present(category, "color");
    if (c && json::isInteger(*c))
        return quint32(json::toInteger(*c));
    // A colour object as some older records carry it.
    if (c && c->is_object()) {
        if (const Json* v = json::present(*c, "value"); v && json::isInteger(*v))
            return quint32(json::toInteger(*v));
    }
    return Colors::grey;
}

void CanvasSidebar::refresh()
{
    // Nothing happens while the library revision matches the one last shown.
    if (m_controller.libraryRevision() == m_revision)
        return;
    m_revision = m_controller.libraryRevision();
    m_board->reload();
    // While a large library is still being parsed there is no "no materials" to say.
    const bool empty = m_controller.categories().empty() && !m_controller.isParsingMaterials();
    m_noMaterials->setVisible(empty);
    m_board->setVisible(!empty);
    // The works page is brought up to date here only while its tab is current; otherwise that
    // waits until the tab is selected.
    if (m_tabs->currentIndex() == 1)
        updateWorksPage();
    applyQuery();
}

void CanvasSidebar::updateWorksPage()
{
    // The works page is a widget per folder: an edit of the materials leaves it as it is.
    if (!m_worksStale && m_controller.worksRevision() == m_shownWorks)
        return;
    m_shownWorks = m_controller.worksRevision();
    m_worksStale = false;
    replaceWorksPage(buildWorks());
    m_worksFilter.reset(); // the new page has not been filtered yet
}

void CanvasSidebar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Icons in the lists are drawn in the text colour of the theme: draw them anew.
    if (event->type() == QEvent::PaletteChange && m_pages) {
        m_revision = ~quint64(0);
        m_worksStale = true;
        refresh();
    }
}

bool CanvasSidebar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so the line edit never sees arrows, Enter, or Escape while
    // it has text.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            m_board->moveCurrent(1);
            return true;
        case Qt::Key_Up:
            m_board->moveCurrent(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseFirst();
            return true;
        case Qt::Key_Escape:
            // With an empty field, Escape is passed on to the line edit's normal handling.
            if (m_search->text().isEmpty())
                return false;
            m_search->clear();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasSidebar::applyQuery()
{
    m_search->setPlaceholderText(m_tabs->currentIndex() == 1 ? QStringLiteral("作品を検索")
                                                             : QStringLiteral("素材を検索"));
    // The board gets the text on every change, whichever tab is shown.
    m_board->setQuery(m_search->text());
    // Works are filtered only while their tab is shown: their lines are widgets.
    const QStringList terms = TextSearch::terms(m_search->text());
    // m_worksFilter holds the terms last applied, so a tab switch or an edit that yields the same
    // terms does not filter again. updateWorksPage resets it so that a rebuilt page does get
    // filtered.
    if (m_tabs->currentIndex() == 1 && terms != m_worksFilter) {
        m_worksFilter = terms;
        filterWorks(terms);
    }
}

void CanvasSidebar::chooseFirst()
{
    // Enter with no search terms does nothing.
    if (TextSearch::terms(m_search->text()).isEmpty())
        return;
    if (m_tabs->currentIndex() == 0) {
        // If no tag is current yet, the board is first asked to move onto one before activating.
        if (m_board->currentTag() < 0)
            m_board->moveCurrent(1);
        // The text stays, selected, so that the next material is typed straight over it.
        if (m_board->currentTag() >= 0 && m_board->activateCurrent())
            m_search->selectAll();
        return;
    }
    // On the works tab, the first visible line of the first visible, built section is clicked, in
    // folder order.
    for (const auto& [section, items] : std::as_const(m_folders)) {
        if (!section->isVisible() || !section->body())
            continue;
        for (WorkLine* line : workLines(section->body()))
            if (!line->isHidden()) {
                line->click();
                return;
            }
    }
}

void CanvasSidebar::replaceWorksPage(QWidget* page)
{
    QWidget* old = m_pages->widget(1);
    // The new page goes in before the old one comes out, so index 1 is never empty. deleteLater
    // keeps the old page alive until control returns to the event loop.
    m_pages->insertWidget(1, page);
    m_pages->removeWidget(old);
    old->deleteLater();
    // Inserting and removing can shift the stack's current page, so it is set back to match the
    // tab.
    m_pages->setCurrentIndex(m_tabs->currentIndex());
}

QWidget* CanvasSidebar::buildMaterials()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("materialsPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The empty text and the board share the page; refresh() shows one of them and hides the
    // other.
    m_noMaterials = emptyText(QStringLiteral("素材がありません\nアトリエで追加してください"), true);
    m_noMaterials->setParent(page);
    column->addWidget(m_noMaterials, 1);
    m_board = new TagBoard(m_controller, page);
    column->addWidget(m_board, 1);
    // Activations are passed on as the sidebar's own tagActivated signal.
    connect(m_board, &TagBoard::tagActivated, this, &CanvasSidebar::tagActivated);
    return page;
}

QWidget* CanvasSidebar::buildWorks()
{
    // The entries point at sections of the page being replaced, so they are dropped before the new
    // sections are added.
    m_folders.clear();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("worksPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    list->setSpacing(scaled(4));
    const Json& folders = m_controller.workFolders();
    if (folders.empty())
        list->addWidget(emptyText(QStringLiteral("作品データはありません\nアトリエで確認してください"), false), 1);
    for (const Json& folder : folders) {
        const QString name = textOr(folder, "name", QStringLiteral("名称未設定"));
        // items is a copy captured by the builder, so a body built later uses the data read now.
        const Json items = json::find(folder, "items") ? folder["items"] : Json::array();
        auto* section = new ExpandableSection(
            name, QStringLiteral("folder"), QColor(),
            [this, items] {
                auto* body = new QWidget;
                auto* lines = new QVBoxLayout(body);
                lines->setContentsMargins(0, 0, 0, scaled(4));
                lines->setSpacing(0);
                // An items value that is not an array gives an empty body.
                if (items.is_array())
                    for (const Json& item : items)
                        lines->addWidget(
                            new WorkLine(item, body, [this, item] { m_controller.expandWorkWithCapture(item); }));
                return body;
            },
            content);
        section->setObjectName(QStringLiteral("folderSection"));
        // A folder that was open before is opened again by name, which builds its body right away.
        if (m_openFolders.contains(name))
            section->setExpanded(true);
        connect(section, &ExpandableSection::toggled, this, [this, name](bool open) {
            // Expansions made by filterWorks are not recorded, so clearing the search brings back
            // the user's own open folders.
            if (m_filtering)
                return;
            if (open)
                m_openFolders.insert(name);
            else
                m_openFolders.remove(name);
        });
        list->addWidget(section);
        // Each section is paired with the same items its lines are built from, in the same order,
        // so filterWorks can match lines to works by index.
        m_folders.append({section, items});
    }
    // With folders, a trailing stretch keeps the sections at the top; with none, the empty text
    // already takes the stretch.
    list->addStretch(folders.empty() ? 0 : 1);
    scroll->setWidget(content);
    return scroll;
}

void CanvasSidebar::filterWorks(const QStringList& terms)
{
    m_filtering = true;
    for (const auto& [section, items] : std::as_const(m_folders)) {
        // With no terms, every section and line is shown again and each section returns to its
        // remembered open state.
        if (terms.isEmpty()) {
            section->setVisible(true);
            section->setExpanded(m_openFolders.contains(section->title()));
            for (WorkLine* line : workLines(section->body()))
                line->setVisible(true);
            continue;
        }
        // One flag per work, in line order. A work matches on its "l" text (else "name") or its
        // "v" text (else "spell").
        QList<bool> shown;
        if (items.is_array())
            for (const Json& work : items) {
                const Json* l = json::present(work, "l");
                if (!l)
                    l = json::present(work, "name");
                const Json* v = json::present(work, "v");
                if (!v)
                    v = json::present(work, "spell");
                shown.append(
                    TextSearch::matches(terms, l ? json::toText(*l) : QString(), v ? json::toText(*v) : QString()));
            }
        const bool any = shown.contains(true);
        section->setVisible(any);
        if (!any)
            continue;
        // Expanding builds the body if it does not exist yet, so its lines are there for the loop
        // below.
        section->setExpanded(true);
        const QList<WorkLine*> lines = workLines(section->body());
        // Bounded by both counts, so a body and an items list of different lengths never index
        // past either list.
        for (int i = 0; i < lines.size() && i < shown.size(); ++i)
            lines[i]->setVisible(shown[i]);
    }
    // The flag is cleared only after every section is done, so none of the expansions above reach
    // m_openFolders.
    m_filtering = false;
}
