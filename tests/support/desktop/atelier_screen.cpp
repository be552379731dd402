/*
 * Builds an atelier screen over a fresh fixture and drives it the way a user would, for the
 * desktop tests. The constructor sets the start mode before it creates the view, so the view first
 * shows that mode. The helpers find widgets by object name, open context menus with a synthetic
 * right-click event, and list and trigger menu entries by their text. flushDeletes clears deferred
 * deletions between dialogs.
 */
#include "support/desktop/atelier_screen.h"

#include "desktop/atelier/atelier_item_area.h"
#include "desktop/atelier/atelier_menus.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QTest>

AtelierScreen::AtelierScreen(const std::function<void(StorageService&)>& seed, AtelierMode startMode)
    : AtelierFixture(seed)
{
    controller->setMode(startMode);
    view = std::make_unique<AtelierViewDesktop>(*controller);
    view->resize(1290, 1000);
    view->show();
}

QListView* AtelierScreen::containers() const
{
    return find<QListView>("containerList");
}

QListView* AtelierScreen::items() const
{
    return find<QListView>("itemView");
}

AtelierItemArea* AtelierScreen::itemArea() const
{
    return find<AtelierItemArea>("itemArea");
}

void AtelierScreen::addUserContainer(AtelierMode mode)
{
    c().setMode(mode);
    c().addCategoryData(Json{{"name", "Alpha"}, {"color", 0xFF2EE62Eu}});
    c().addItemData(Json{{"l", "ねこ"}, {"v", "cat"}});
    c().addItemData(Json{{"l", "いぬ"}, {"v", "dog"}});
    // Only this third item carries an explicit id, which sets it apart from the two user items.
    c().addItemData(Json{{"l", "既定"}, {"v", "preset"}, {"id", "default_1"}});
}

int AtelierScreen::containerIndex(const std::string& name) const
{
    // The list searched follows the controller's current mode: categories in materials mode, work
    // folders otherwise.
    const auto& list = c().mode() == AtelierMode::materials ? controller->categories() : controller->workFolders();
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        // Returns the first match, so with duplicate names the lowest index wins.
        if (list[static_cast<size_t>(i)].value("name", "") == name)
            return i;
    }
    return -1;
}

QPoint center(QListView* view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

QMenu* openMenu(QListView* view, int row, QWidget* screen, const char* name)
{
    // The event carries the point twice: local to the viewport for the handler, and mapped to
    // global coordinates for where a menu pops up.
    QContextMenuEvent event(QContextMenuEvent::Mouse, center(view, row),
                            view->viewport()->mapToGlobal(center(view, row)));
    // sendEvent runs the handler before it returns, so any menu the handler creates can be found
    // on the next line.
    QApplication::sendEvent(view->viewport(), &event);
    auto* menu = screen->findChild<QMenu*>(QLatin1String(name));
    if (!menu)
        QTest::qFail(qPrintable(QStringLiteral("no menu %1 opened on row %2").arg(QLatin1String(name)).arg(row)),
                     __FILE__, __LINE__);
    return menu;
}

QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator()
                      ? QStringLiteral("-")
                      : (AtelierMenu::isDanger(action) ? QStringLiteral("!") : QString()) + action->text());
    return texts;
}

bool trigger(QMenu* menu, const QString& text)
{
    if (menu) {
        for (QAction* action : menu->actions()) {
            // Matches the whole text exactly and triggers only the first entry that matches.
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        }
    }
    // A null menu also ends here, so a failed openMenu followed by trigger reports the missing
    // entry as well.
    QTest::qFail(qPrintable(QStringLiteral("no menu entry %1").arg(text)), __FILE__, __LINE__);
    return false;
}

std::string labelAt(const AtelierController& c, int index)
{
    // value("l", "") gives "" for an item without a label.
    return c.currentItems().at(static_cast<size_t>(index)).value("l", "");
}

void flushDeletes()
{
    // Handles only pending deleteLater requests, for every object at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
