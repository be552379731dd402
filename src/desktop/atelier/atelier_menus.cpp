/*
 * Builds the context menus for containers, category items and works. Each is an AtelierMenu that
 * deletes itself once closed. Every action calls AtelierActions through a lambda that captures the
 * clicked index by value and the actions object by reference; actions is the connection context,
 * so the connections end with it. Danger actions carry a "danger" property that initStyleOption
 * reads to paint their text red. Protected entries lose edit and delete, and protected works also
 * lose move; both item menus always offer copy.
 */
#include "desktop/atelier/atelier_menus.h"

#include "desktop/atelier/atelier_actions.h"
#include "desktop/style/theme_style.h"

#include <QStyleOptionMenuItem>

AtelierMenu::AtelierMenu(QWidget* parent)
    : QMenu(parent)
{
    // The caller can pop the menu up and forget it, because closing frees it.
    setAttribute(Qt::WA_DeleteOnClose);
}

QAction* AtelierMenu::addDangerAction(const QString& text)
{
    QAction* action = addAction(text);
    action->setProperty("danger", true);
    return action;
}

bool AtelierMenu::isDanger(const QAction* action)
{
    // A null action, or one without the property, is not a danger action.
    return action && action->property("danger").toBool();
}

void AtelierMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (isDanger(action)) {
        const QColor red = argb(Colors::red);
        // All four text roles are set, so the red holds whichever role the style uses for normal
        // and highlighted entries.
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            option->palette.setColor(role, red);
    }
}

namespace {

// Offered on every item, protected ones included: copying changes nothing.
void addCopyAction(AtelierMenu* menu, AtelierActions& actions, int index)
{
    QAction* copy = menu->addAction(QStringLiteral("呪文をコピー"));
    copy->setObjectName(QStringLiteral("copySpellAction"));
    // Shows the standard copy key beside the entry.
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, &actions, [&actions, index] { actions.copySpell(index); });
}

} // namespace

namespace AtelierMenus {

AtelierMenu* containerMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent)
{
    auto* menu = new AtelierMenu(parent);
    menu->setObjectName(QStringLiteral("containerMenu"));
    // "フォルダ" in both modes.
    QObject::connect(menu->addAction(QStringLiteral("新規フォルダ作成")), &QAction::triggered, &actions,
                     [&actions] { actions.addContainer(); });
    // Protected containers keep only the create entry.
    if (!isProtected) {
        QObject::connect(menu->addAction(QStringLiteral("設定の編集")), &QAction::triggered, &actions,
                         [&actions, index] { actions.editContainer(index); });
        menu->addSeparator();
        QObject::connect(menu->addDangerAction(QStringLiteral("フォルダを消去")), &QAction::triggered, &actions,
                         [&actions, index] { actions.deleteContainer(index); });
    }
    return menu;
}

AtelierMenu* categoryItemMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent)
{
    auto* menu = new AtelierMenu(parent);
    menu->setObjectName(QStringLiteral("categoryItemMenu"));
    QObject::connect(menu->addAction(QStringLiteral("新規作成")), &QAction::triggered, &actions,
                     [&actions] { actions.addItem(); });
    // A protected item keeps create, copy and move, but loses edit and delete.
    if (!isProtected)
        QObject::connect(menu->addAction(QStringLiteral("編集")), &QAction::triggered, &actions,
                         [&actions, index] { actions.editItem(index); });
    addCopyAction(menu, actions, index);
    menu->addSeparator();
    // Moves the selected items, not the clicked one.
    QObject::connect(menu->addAction(QStringLiteral("移動")), &QAction::triggered, &actions,
                     [&actions] { actions.moveSelected(); });
    if (!isProtected)
        QObject::connect(menu->addDangerAction(QStringLiteral("消去")), &QAction::triggered, &actions,
                         [&actions, index] { actions.confirmDeleteItem(index); });
    return menu;
}

AtelierMenu* workMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent)
{
    auto* menu = new AtelierMenu(parent);
    menu->setObjectName(QStringLiteral("workMenu"));
    QObject::connect(menu->addAction(QStringLiteral("キャンバスに送る")), &QAction::triggered, &actions,
                     [&actions] { actions.sendToCanvas(); });
    QObject::connect(menu->addAction(QStringLiteral("詳細表示")), &QAction::triggered, &actions,
                     [&actions, index] { actions.showWorkDetail(index); });
    addCopyAction(menu, actions, index);
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("新規作成")), &QAction::triggered, &actions,
                     [&actions] { actions.addItem(); });
    // Protected works keep send, detail, copy and create.
    if (!isProtected) {
        QObject::connect(menu->addAction(QStringLiteral("編集")), &QAction::triggered, &actions,
                         [&actions, index] { actions.editItem(index); });
        QObject::connect(menu->addAction(QStringLiteral("移動")), &QAction::triggered, &actions,
                         [&actions] { actions.moveSelected(); });
        menu->addSeparator();
        QObject::connect(menu->addDangerAction(QStringLiteral("消去")), &QAction::triggered, &actions,
                         [&actions, index] { actions.confirmDeleteItem(index); });
    }
    return menu;
}

} // namespace AtelierMenus
